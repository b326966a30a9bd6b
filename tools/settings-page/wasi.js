// The system interface the rules module is built for, as far as it uses it:
// one folder "/" holding the one settings file the page gives it, no
// environment, and its standard output dropped (the log is read from the
// module itself). Nothing here reaches a disk or the network.
function makeSystemInterface(getMemory) {
  const ok = 0, badFile = 8, noEntry = 44, notCapable = 76;
  const rootFd = 3;
  const open = new Map();  // fd -> { bytes, at }
  let nextFd = 4;
  let served = { name: "", bytes: new Uint8Array(0) };
  const view = () => new DataView(getMemory().buffer);
  const bytesAt = (ptr, len) => new Uint8Array(getMemory().buffer, ptr, len);
  const fileType = (fd) => (fd === rootFd ? 3 : open.has(fd) ? 4 : fd <= 2 ? 2 : -1);
  return {
    serve(name, bytes) { served = { name, bytes }; },
    imports: {
      environ_sizes_get(count, size) { view().setUint32(count, 0, true); view().setUint32(size, 0, true); return ok; },
      environ_get() { return ok; },
      fd_prestat_get(fd, out) {
        if (fd !== rootFd) return badFile;
        view().setUint8(out, 0);
        view().setUint32(out + 4, 1, true);
        return ok;
      },
      fd_prestat_dir_name(fd, path, len) {
        if (fd !== rootFd || len < 1) return badFile;
        bytesAt(path, 1)[0] = 0x2f;  // "/"
        return ok;
      },
      fd_fdstat_get(fd, out) {
        const type = fileType(fd);
        if (type < 0) return badFile;
        const v = view();
        v.setUint8(out, type);
        v.setUint16(out + 2, 0, true);
        v.setBigUint64(out + 8, 0xffffffffffffffffn, true);
        v.setBigUint64(out + 16, 0xffffffffffffffffn, true);
        return ok;
      },
      fd_fdstat_set_flags() { return ok; },
      path_open(dirFd, dirFlags, path, pathLen, openFlags, rightsBase, rightsInheriting, fdFlags, fdOut) {
        if (dirFd !== rootFd) return badFile;
        if (openFlags !== 0) return notCapable;  // the module only reads
        const name = new TextDecoder().decode(bytesAt(path, pathLen).slice());
        if (name !== served.name) return noEntry;
        const fd = nextFd++;
        open.set(fd, { bytes: served.bytes, at: 0 });
        view().setUint32(fdOut, fd, true);
        return ok;
      },
      fd_read(fd, iovs, count, readOut) {
        const file = open.get(fd);
        if (!file) return badFile;
        let total = 0;
        for (let i = 0; i < count; i++) {
          const v = view();
          const ptr = v.getUint32(iovs + 8 * i, true), len = v.getUint32(iovs + 8 * i + 4, true);
          const piece = file.bytes.subarray(file.at, Math.min(file.at + len, file.bytes.length));
          bytesAt(ptr, piece.length).set(piece);
          file.at += piece.length;
          total += piece.length;
          if (piece.length < len) break;
        }
        view().setUint32(readOut, total, true);
        return ok;
      },
      fd_seek(fd, offset, whence, out) {
        const file = open.get(fd);
        if (!file) return badFile;
        const base = whence === 0 ? 0 : whence === 1 ? file.at : file.bytes.length;
        const at = base + Number(offset);
        if (at < 0) return 28;  // invalid argument
        file.at = at;
        view().setBigUint64(out, BigInt(at), true);
        return ok;
      },
      fd_write(fd, iovs, count, writtenOut) {
        if (fd !== 1 && fd !== 2) return badFile;
        let total = 0;
        for (let i = 0; i < count; i++) total += view().getUint32(iovs + 8 * i + 4, true);
        view().setUint32(writtenOut, total, true);
        return ok;
      },
      fd_close(fd) { return open.delete(fd) ? ok : badFile; },
      proc_exit(code) { throw new Error("the rules module ended with status " + code); },
    },
  };
}
