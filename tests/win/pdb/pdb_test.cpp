// Orrivane.dll and Orrivane.pdb as they ship, side by side in a plug-ins
// folder, read by the platform's debug-help library the way a crash logger
// reads them: a module loaded from the DLL's file, its symbols from the PDB
// found beside it by the name the DLL gives.
#include <windows.h>
// dbghelp.h needs windows.h first.
#include <dbghelp.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <typename T>
T At(const std::string& bytes, std::size_t offset) {
  T value{};
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::string Hex(const void* data, std::size_t size) {
  std::string text;
  char two[3];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(two, sizeof two, "%02X", static_cast<const unsigned char*>(data)[i]);
    text += two;
  }
  return text;
}

constexpr std::uint32_t kDebugTypeRepro = 16;  // the linker's mark of an image dated by its own hash

// What a PE file's headers say about its debug data.
struct ImageDebugFacts {
  std::string error;  // empty when the headers could be read
  std::vector<std::string> sections;
  std::uint32_t symbolTable = 0;                                      // file offset of a COFF symbol table, 0 for none
  std::uint32_t timeStamp = 0;                                        // the COFF header's
  std::vector<std::pair<std::uint32_t, std::uint32_t>> debugEntries;  // type and time stamp of each
  bool hasCodeView = false;
  GUID guid{};
  std::uint32_t age = 0;
  std::string pdbName;
};

std::uint32_t FileOffsetOf(const std::string& image, const IMAGE_NT_HEADERS64& nt, std::size_t sectionTable,
                           std::uint32_t rva) {
  for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
    const auto s = At<IMAGE_SECTION_HEADER>(image, sectionTable + i * sizeof(IMAGE_SECTION_HEADER));
    if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
      return rva - s.VirtualAddress + s.PointerToRawData;
  }
  return 0;
}

ImageDebugFacts ReadImageDebugFacts(const std::string& image) {
  ImageDebugFacts facts;
  const auto dos = At<IMAGE_DOS_HEADER>(image, 0);
  const auto nt = At<IMAGE_NT_HEADERS64>(image, static_cast<std::size_t>(dos.e_lfanew));
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || nt.Signature != IMAGE_NT_SIGNATURE ||
      nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    facts.error = "not a 64-bit PE image";
    return facts;
  }
  facts.symbolTable = nt.FileHeader.PointerToSymbolTable;
  facts.timeStamp = nt.FileHeader.TimeDateStamp;
  const std::size_t sectionTable = static_cast<std::size_t>(dos.e_lfanew) +
                                   offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  for (unsigned i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
    const auto s = At<IMAGE_SECTION_HEADER>(image, sectionTable + i * sizeof(IMAGE_SECTION_HEADER));
    facts.sections.emplace_back(reinterpret_cast<const char*>(s.Name),
                                strnlen(reinterpret_cast<const char*>(s.Name), 8));
  }
  const IMAGE_DATA_DIRECTORY debug = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DEBUG];
  const std::uint32_t directory = FileOffsetOf(image, nt, sectionTable, debug.VirtualAddress);
  for (std::uint32_t i = 0; directory != 0 && i < debug.Size / sizeof(IMAGE_DEBUG_DIRECTORY); ++i) {
    const auto entry = At<IMAGE_DEBUG_DIRECTORY>(image, directory + i * sizeof(IMAGE_DEBUG_DIRECTORY));
    facts.debugEntries.emplace_back(entry.Type, entry.TimeDateStamp);
    if (entry.Type != IMAGE_DEBUG_TYPE_CODEVIEW || entry.SizeOfData < 24) continue;
    const std::size_t record = entry.PointerToRawData;
    if (image.compare(record, 4, "RSDS") != 0) continue;
    facts.hasCodeView = true;
    facts.guid = At<GUID>(image, record + 4);
    facts.age = At<std::uint32_t>(image, record + 20);
    const std::size_t nameAt = record + 24, nameEnd = record + entry.SizeOfData;
    facts.pdbName = image.substr(nameAt, image.find('\0', nameAt) - nameAt);
    if (nameAt + facts.pdbName.size() >= nameEnd) facts.error = "the PDB's name runs past its record";
  }
  return facts;
}

// The PDB's own signature: its info stream (stream 1) of the multi-stream
// file, read through the stream directory.
struct PdbFacts {
  std::string error;
  GUID guid{};
  std::uint32_t age = 0;
};

PdbFacts ReadPdbFacts(const std::string& pdb) {
  PdbFacts facts;
  static const char kMagic[] =
      "Microsoft C/C++ MSF 7.00\r\n\x1a"
      "DS\0\0\0";
  if (pdb.compare(0, sizeof kMagic - 1, kMagic, sizeof kMagic - 1) != 0) {
    facts.error = "no MSF 7.00 header";
    return facts;
  }
  const auto blockSize = At<std::uint32_t>(pdb, 32);
  const auto directoryBytes = At<std::uint32_t>(pdb, 44);
  const auto blockMapBlock = At<std::uint32_t>(pdb, 52);
  if (blockSize == 0 || directoryBytes == 0) {
    facts.error = "empty MSF header";
    return facts;
  }
  // The directory's blocks are listed in the block map; the directory lists
  // the streams' sizes, then each stream's blocks.
  std::string directory;
  const std::uint32_t directoryBlocks = (directoryBytes + blockSize - 1) / blockSize;
  for (std::uint32_t i = 0; i < directoryBlocks; ++i) {
    const auto block = At<std::uint32_t>(pdb, std::size_t{blockMapBlock} * blockSize + 4 * i);
    directory += pdb.substr(std::size_t{block} * blockSize, blockSize);
  }
  const auto streams = At<std::uint32_t>(directory, 0);
  if (streams < 2) {
    facts.error = "no info stream";
    return facts;
  }
  std::size_t blockList = 4 + 4 * std::size_t{streams};
  blockList += 4 * ((At<std::uint32_t>(directory, 4) + blockSize - 1) / blockSize);  // past stream 0's blocks
  const auto infoFirstBlock = At<std::uint32_t>(directory, blockList);
  const std::size_t info = std::size_t{infoFirstBlock} * blockSize;
  // Version, signature (a time), age, GUID.
  facts.age = At<std::uint32_t>(pdb, info + 8);
  facts.guid = At<GUID>(pdb, info + 12);
  return facts;
}

// The hook's definition in its source: the line that names it, and the
// closing brace at the start of a line after it.
struct SourceSpan {
  unsigned first = 0, last = 0;
};

SourceSpan DefinitionOf(const std::string& source, const std::string& signature) {
  SourceSpan span;
  std::istringstream lines(source);
  std::string line;
  for (unsigned number = 1; std::getline(lines, line); ++number) {
    if (span.first == 0 && line.rfind(signature, 0) == 0) span.first = number;
    if (span.first != 0 && line.rfind("}", 0) == 0) {
      span.last = number;
      break;
    }
  }
  return span;
}

std::string FileName(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

// The shipped pair, copied into a plug-ins folder of their own, as
// Data\SKSE\Plugins holds them.
class ShippedPdb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CreateDirectoryA(kFolder, nullptr);
    copied = CopyFileA(ORRIVANE_PLUGIN_DLL, kDll, FALSE) && CopyFileA(ORRIVANE_PLUGIN_PDB, kPdb, FALSE);
  }

  void SetUp() override {
    ASSERT_TRUE(copied) << "copying " ORRIVANE_PLUGIN_DLL " and its PDB failed";
    process = GetCurrentProcess();
    SymSetOptions(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS);
    // The plug-ins folder as the symbol path, as crash loggers give the
    // modules' folders (Wine's dbghelp also finds the PDB beside the DLL
    // without one); the DLL's file mapped at a base of our own, not loaded.
    ASSERT_TRUE(SymInitialize(process, kFolder, FALSE)) << "SymInitialize: error " << GetLastError();
    base = SymLoadModuleEx(process, nullptr, kDll, nullptr, kBase, 0, nullptr, 0);
    ASSERT_EQ(base, kBase) << "SymLoadModuleEx: error " << GetLastError();
  }

  void TearDown() override { SymCleanup(process); }

  static constexpr const char* kFolder = "pdb_plugins";
  static constexpr const char* kDll = "pdb_plugins\\Orrivane.dll";
  static constexpr const char* kPdb = "pdb_plugins\\Orrivane.pdb";
  static constexpr DWORD64 kBase = 0x10000000;
  static inline bool copied = false;
  HANDLE process = nullptr;
  DWORD64 base = 0;
};

TEST_F(ShippedPdb, NamesTheHookAndItsSourceLines) {
  // The hooks are not exported: only the PDB knows their names.
  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + MAX_SYM_NAME] = {};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = MAX_SYM_NAME;
  ASSERT_TRUE(SymFromName(process, "NameHookPlain::thunk", symbol)) << "SymFromName: error " << GetLastError();
  const DWORD64 start = symbol->Address;
  const ULONG size = symbol->Size;
  ASSERT_GT(start, base);
  ASSERT_GT(size, 0u);

  const std::string source = ReadFile(ORRIVANE_HOOK_SOURCE);
  const SourceSpan span = DefinitionOf(source, "const char* NameHookPlain::thunk(");
  ASSERT_NE(span.last, 0u) << "no definition of NameHookPlain in " ORRIVANE_HOOK_SOURCE;

  // Every byte of the hook, as a crash inside it would show it.
  for (DWORD64 address = start; address < start + size; ++address) {
    SCOPED_TRACE(testing::Message() << "at Orrivane.dll+0x" << std::hex << address - base);
    DWORD64 displacement = 0;
    std::memset(storage, 0, sizeof storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = MAX_SYM_NAME;
    ASSERT_TRUE(SymFromAddr(process, address, &displacement, symbol)) << "SymFromAddr: error " << GetLastError();
    EXPECT_STREQ(symbol->Name, "NameHookPlain::thunk");
    EXPECT_EQ(displacement, address - start);

    IMAGEHLP_LINE64 line = {};
    line.SizeOfStruct = sizeof line;
    DWORD lineDisplacement = 0;
    ASSERT_TRUE(SymGetLineFromAddr64(process, address, &lineDisplacement, &line))
        << "SymGetLineFromAddr64: error " << GetLastError();
    EXPECT_EQ(FileName(line.FileName), "name_hook_plain.cpp") << line.FileName;
    EXPECT_GE(line.LineNumber, span.first);
    EXPECT_LE(line.LineNumber, span.last);
    if (address == start) EXPECT_EQ(line.LineNumber, span.first) << "the hook's first instruction";
    if (HasFatalFailure() || HasFailure()) break;  // one address tells the fault
  }
}

TEST_F(ShippedPdb, IsTheDllsOwnAndNamedByItsFileNameAlone) {
  const ImageDebugFacts dll = ReadImageDebugFacts(ReadFile(kDll));
  ASSERT_EQ(dll.error, "");
  ASSERT_TRUE(dll.hasCodeView) << "no CodeView record in the DLL's debug directory";
  EXPECT_EQ(dll.pdbName, "Orrivane.pdb");

  const PdbFacts pdb = ReadPdbFacts(ReadFile(kPdb));
  ASSERT_EQ(pdb.error, "");
  EXPECT_EQ(Hex(&pdb.guid, sizeof pdb.guid), Hex(&dll.guid, sizeof dll.guid)) << "GUID: the PDB's, the DLL's";
  EXPECT_EQ(pdb.age, dll.age);

  // dbghelp matched the two the same way and took its symbols from the PDB.
  IMAGEHLP_MODULE64 module = {};
  module.SizeOfStruct = sizeof module;
  ASSERT_TRUE(SymGetModuleInfo64(process, base, &module)) << "SymGetModuleInfo64: error " << GetLastError();
  EXPECT_EQ(module.SymType, SymPdb);
  EXPECT_EQ(Hex(&module.PdbSig70, sizeof module.PdbSig70), Hex(&dll.guid, sizeof dll.guid));
  EXPECT_EQ(module.PdbAge, dll.age);
  EXPECT_EQ(FileName(module.LoadedPdbName), "Orrivane.pdb") << module.LoadedPdbName;
}

// What ships carries its symbols only in the PDB: no COFF symbol table and no
// DWARF sections (their names would be long, so "/<n>" in the header).
TEST_F(ShippedPdb, TheDllCarriesNoOtherSymbols) {
  const ImageDebugFacts dll = ReadImageDebugFacts(ReadFile(kDll));
  ASSERT_EQ(dll.error, "");
  EXPECT_EQ(dll.symbolTable, 0u);
  for (const std::string& name : dll.sections) {
    EXPECT_NE(name.rfind(".debug", 0), 0u) << name;
    EXPECT_NE(name.rfind("/", 0), 0u) << name;
  }
}

// Two checkouts of one commit, in any folders, build the same bytes. The
// time stamps are none: the linker dates the image by a hash of it, and says
// so with a Repro entry in its debug directory; the PDB's identity is a hash
// too. Neither file holds the folder the build ran in; the PDB names the
// sources under one fixed folder. (scripts/check-reproducible.sh builds two
// checkouts and compares them whole.)
TEST_F(ShippedPdb, BothPairsHoldNoTimeAndNoBuildFolder) {
  struct Pair {
    const char* image;
    const char* pdb;
  };
  for (const Pair& pair :
       {Pair{ORRIVANE_PLUGIN_DLL, ORRIVANE_PLUGIN_PDB}, Pair{ORRIVANE_PREVIEW_EXE, ORRIVANE_PREVIEW_PDB}}) {
    SCOPED_TRACE(pair.image);
    const std::string image = ReadFile(pair.image);
    const std::string pdb = ReadFile(pair.pdb);
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(pdb.empty());
    const ImageDebugFacts facts = ReadImageDebugFacts(image);
    ASSERT_EQ(facts.error, "");
    bool repro = false;
    for (const auto& [type, stamp] : facts.debugEntries) {
      repro = repro || type == kDebugTypeRepro;
      EXPECT_EQ(stamp, facts.timeStamp) << "debug entry of type " << type << ": dated apart from the image";
    }
    EXPECT_TRUE(repro) << "no Repro entry: the image is dated by the clock (time stamp " << facts.timeStamp << ")";
    EXPECT_EQ(image.find(ORRIVANE_SOURCE_DIR), std::string::npos) << "the image names " ORRIVANE_SOURCE_DIR;
    const std::size_t at = pdb.find(ORRIVANE_SOURCE_DIR);
    EXPECT_EQ(at, std::string::npos) << "the PDB names " ORRIVANE_SOURCE_DIR ": \""
                                     << pdb.substr(at == std::string::npos ? 0 : (at > 60 ? at - 60 : 0), 160) << "\"";
  }

  alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + MAX_SYM_NAME] = {};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = MAX_SYM_NAME;
  ASSERT_TRUE(SymFromName(process, "NameHookPlain::thunk", symbol)) << "SymFromName: error " << GetLastError();
  IMAGEHLP_LINE64 line = {};
  line.SizeOfStruct = sizeof line;
  DWORD lineDisplacement = 0;
  ASSERT_TRUE(SymGetLineFromAddr64(process, symbol->Address, &lineDisplacement, &line))
      << "SymGetLineFromAddr64: error " << GetLastError();
  // Wine's debug-help library gives a Unix path as one on its drive Z:.
  std::string file = line.FileName;
  if (file.size() > 2 && file[1] == ':') file.erase(0, 2);
  for (char& c : file) c = c == '\\' ? '/' : c;
  EXPECT_EQ(file, ORRIVANE_FIXED_SOURCE_DIR "/src/nametext/name_hook_plain.cpp") << line.FileName;
}

}  // namespace
