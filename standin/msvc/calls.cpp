// The game's and the host's calls into the plug-in, made as MSVC-built code
// may make them and checked as MSVC-built code relies on: every volatile
// register and the home area hold garbage at the call, a narrow argument has
// garbage above its width, and on return every non-volatile register (RBX,
// RBP, RDI, RSI, R12-R15, XMM6-XMM15) and the stack pointer must be as they
// were. A difference is a fault that names the register.
#include "bridge.h"
#include "game.h"

namespace {

// The record the checked call works on; offsets are used by the assembly.
struct alignas(16) CallFrame {
  void* target;        // 000
  uint64_t args[4];    // 008 RCX, RDX, R8, R9
  uint64_t rax;        // 028 after the call
  uint64_t xmm0[2];    // 030
  uint64_t gpr[8];     // 040 RBX RBP RDI RSI R12 R13 R14 R15 after the call
  uint64_t xmm[20];    // 080 XMM6..XMM15 after the call
  uint64_t rspBefore;  // 120
  uint64_t rspAfter;   // 128
};
static_assert(__builtin_offsetof(CallFrame, rax) == 0x28);
static_assert(__builtin_offsetof(CallFrame, gpr) == 0x40);
static_assert(__builtin_offsetof(CallFrame, xmm) == 0x80);
static_assert(__builtin_offsetof(CallFrame, rspBefore) == 0x120);

}  // namespace

extern "C" {
// What the checked call puts into the non-volatile registers (RBX RBP RDI RSI
// R12-R15, then XMM6-XMM15 as pairs) and, as garbage, into the volatile ones.
// clang-format off
alignas(16) extern const uint64_t standin_callSentinels[28] = {
    0x5E47000000000B1B, 0x5E4700000000B0B0, 0x5E4700000000D1D1, 0x5E470000000051D1,
    0x5E47000000001212, 0x5E47000000001313, 0x5E47000000001414, 0x5E47000000001515,
    0x5E47066000000006, 0x5E47066000000016, 0x5E47077000000007, 0x5E47077000000017,
    0x5E47088000000008, 0x5E47088000000018, 0x5E47099000000009, 0x5E47099000000019,
    0x5E470AA00000000A, 0x5E470AA00000001A, 0x5E470BB00000000B, 0x5E470BB00000001B,
    0x5E470CC00000000C, 0x5E470CC00000001C, 0x5E470DD00000000D, 0x5E470DD00000001D,
    0x5E470EE00000000E, 0x5E470EE00000001E, 0x5E470FF00000000F, 0x5E470FF00000001F};
alignas(16) extern const uint64_t standin_callGarbage[16] = {
    0xCA11BAD0CA11BAD0, 0xCA11BAD0CA11BAD1,  // home area, then XMM0..XMM5
    0xCA11BAD0000000A0, 0xCA11BAD0000000A1, 0xCA11BAD0000001A0, 0xCA11BAD0000001A1,
    0xCA11BAD0000002A0, 0xCA11BAD0000002A1, 0xCA11BAD0000003A0, 0xCA11BAD0000003A1,
    0xCA11BAD0000004A0, 0xCA11BAD0000004A1, 0xCA11BAD0000005A0, 0xCA11BAD0000005A1,
    0xCA11BAD00000AAAA, 0xCA11BAD000001010};  // RAX, R10 (R11 takes RAX's)
// clang-format on
// The checked call's own state: one call at a time (the plug-in never calls
// back into itself through the game).
void* standin_callTarget = nullptr;
uint64_t standin_callRsp = 0;
void* standin_callFrame = nullptr;

void standin_CheckedCallFrame(void* frame);
}

// clang-format off
asm(R"(
.intel_syntax noprefix
  .text
  .globl standin_CheckedCallFrame
standin_CheckedCallFrame:
  push rbx
  push rbp
  push rdi
  push rsi
  push r12
  push r13
  push r14
  push r15
  sub rsp, 0xD8
  movdqu [rsp+0x30], xmm6
  movdqu [rsp+0x40], xmm7
  movdqu [rsp+0x50], xmm8
  movdqu [rsp+0x60], xmm9
  movdqu [rsp+0x70], xmm10
  movdqu [rsp+0x80], xmm11
  movdqu [rsp+0x90], xmm12
  movdqu [rsp+0xA0], xmm13
  movdqu [rsp+0xB0], xmm14
  movdqu [rsp+0xC0], xmm15
  mov [rip+standin_callFrame], rcx
  mov r11, rcx
  mov rax, [rip+standin_callGarbage]
  mov [rsp], rax
  mov [rsp+0x08], rax
  mov [rsp+0x10], rax
  mov [rsp+0x18], rax
  mov [rsp+0x20], rax
  mov [rsp+0x28], rax
  mov rcx, -0x200
2:
  mov [rsp+rcx], rax
  add rcx, 8
  jnz 2b
  mov rbx, [rip+standin_callSentinels+0x00]
  mov rbp, [rip+standin_callSentinels+0x08]
  mov rdi, [rip+standin_callSentinels+0x10]
  mov rsi, [rip+standin_callSentinels+0x18]
  mov r12, [rip+standin_callSentinels+0x20]
  mov r13, [rip+standin_callSentinels+0x28]
  mov r14, [rip+standin_callSentinels+0x30]
  mov r15, [rip+standin_callSentinels+0x38]
  movdqu xmm6, [rip+standin_callSentinels+0x40]
  movdqu xmm7, [rip+standin_callSentinels+0x50]
  movdqu xmm8, [rip+standin_callSentinels+0x60]
  movdqu xmm9, [rip+standin_callSentinels+0x70]
  movdqu xmm10, [rip+standin_callSentinels+0x80]
  movdqu xmm11, [rip+standin_callSentinels+0x90]
  movdqu xmm12, [rip+standin_callSentinels+0xA0]
  movdqu xmm13, [rip+standin_callSentinels+0xB0]
  movdqu xmm14, [rip+standin_callSentinels+0xC0]
  movdqu xmm15, [rip+standin_callSentinels+0xD0]
  movdqu xmm0, [rip+standin_callGarbage+0x10]
  movdqu xmm1, [rip+standin_callGarbage+0x20]
  movdqu xmm2, [rip+standin_callGarbage+0x30]
  movdqu xmm3, [rip+standin_callGarbage+0x40]
  movdqu xmm4, [rip+standin_callGarbage+0x50]
  movdqu xmm5, [rip+standin_callGarbage+0x60]
  mov rax, [r11]
  mov [rip+standin_callTarget], rax
  mov rcx, [r11+0x08]
  mov rdx, [r11+0x10]
  mov r8, [r11+0x18]
  mov r9, [r11+0x20]
  mov [r11+0x120], rsp
  mov [rip+standin_callRsp], rsp
  mov rax, [rip+standin_callGarbage+0x70]
  mov r10, [rip+standin_callGarbage+0x78]
  mov r11, rax
  call [rip+standin_callTarget]
  mov r11, rsp
  mov rsp, [rip+standin_callRsp]
  mov [rsp+0x28], r11
  mov r11, [rip+standin_callFrame]
  mov [r11+0x28], rax
  movdqu [r11+0x30], xmm0
  mov [r11+0x40], rbx
  mov [r11+0x48], rbp
  mov [r11+0x50], rdi
  mov [r11+0x58], rsi
  mov [r11+0x60], r12
  mov [r11+0x68], r13
  mov [r11+0x70], r14
  mov [r11+0x78], r15
  movdqu [r11+0x80], xmm6
  movdqu [r11+0x90], xmm7
  movdqu [r11+0xA0], xmm8
  movdqu [r11+0xB0], xmm9
  movdqu [r11+0xC0], xmm10
  movdqu [r11+0xD0], xmm11
  movdqu [r11+0xE0], xmm12
  movdqu [r11+0xF0], xmm13
  movdqu [r11+0x100], xmm14
  movdqu [r11+0x110], xmm15
  mov rax, [rsp+0x28]
  mov [r11+0x128], rax
  movdqu xmm6, [rsp+0x30]
  movdqu xmm7, [rsp+0x40]
  movdqu xmm8, [rsp+0x50]
  movdqu xmm9, [rsp+0x60]
  movdqu xmm10, [rsp+0x70]
  movdqu xmm11, [rsp+0x80]
  movdqu xmm12, [rsp+0x90]
  movdqu xmm13, [rsp+0xA0]
  movdqu xmm14, [rsp+0xB0]
  movdqu xmm15, [rsp+0xC0]
  add rsp, 0xD8
  pop r15
  pop r14
  pop r13
  pop r12
  pop rsi
  pop rdi
  pop rbp
  pop rbx
  ret
.att_syntax
)");
// clang-format on

extern "C" {
extern void* standin_misalignedEntry;
extern void* standin_misalignedFrom;
}

namespace {

const char* const kRegisterNames[] = {"RBX",  "RBP",  "RDI",  "RSI",   "R12",   "R13",   "R14",   "R15",   "XMM6",
                                      "XMM7", "XMM8", "XMM9", "XMM10", "XMM11", "XMM12", "XMM13", "XMM14", "XMM15"};
constexpr unsigned kRegisters = sizeof kRegisterNames / sizeof kRegisterNames[0];

// An argument register as an MSVC caller may leave it: only the argument's
// own width defined, and garbage in a register that carries no argument.
struct Arg {
  uint64_t value = 0;
  unsigned bytes = 0;  // 0: no argument
  Arg() = default;
  Arg(const void* p) : value(reinterpret_cast<uint64_t>(p)), bytes(8) {}  // implicit: calls read as calls
  Arg(uint64_t v) : value(v), bytes(8) {}                                 // implicit
  static Arg Narrow(uint64_t v, unsigned bytes) {
    Arg a(v);
    a.bytes = bytes;
    return a;
  }
  uint64_t Register(unsigned position) const {
    const uint64_t garbage = 0xA96BAD00A96BAD00 + position;
    if (bytes >= 8) return value;
    const uint64_t mask = (uint64_t{1} << (8 * bytes)) - 1;
    return (garbage & ~mask) | (value & mask);
  }
};

uint32_t Clobbered(const CallFrame& f) {
  uint32_t mask = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (f.gpr[i] != standin_callSentinels[i]) mask |= 1u << i;
  }
  for (unsigned i = 0; i < 10; ++i) {
    if (f.xmm[2 * i] != standin_callSentinels[8 + 2 * i] || f.xmm[2 * i + 1] != standin_callSentinels[9 + 2 * i])
      mask |= 1u << (8 + i);
  }
  return mask;
}

// Text without a C runtime: "<name> not preserved (was 0x..., now 0x...)".
struct Text {
  char buffer[160];
  size_t length = 0;
  Text& operator<<(const char* s) {
    while (*s && length + 1 < sizeof buffer) buffer[length++] = *s++;
    buffer[length] = 0;
    return *this;
  }
  Text& Hex(uint64_t v, const char* prefix = "0x") {
    char digits[17];
    for (int i = 0; i < 16; ++i) digits[i] = "0123456789ABCDEF"[(v >> (60 - 4 * i)) & 0xF];
    digits[16] = 0;
    return *this << prefix << digits;
  }
};

// The game function behind an entry's implementation, for the fault line.
const char* GameFunctionName(const void* implementation) {
  struct Named {
    const void* implementation;
    const char* name;
  };
  const Named functions[] = {
#define GAME_FUNCTION_NAME(name, side, kind, text, ...) {reinterpret_cast<const void*>(&standin_##side##_##name), text},
      STANDIN_GAME_FUNCTIONS(GAME_FUNCTION_NAME)
#undef GAME_FUNCTION_NAME
  };
  for (const Named& f : functions) {
    if (f.implementation == implementation) return f.name;
  }
  return "a game function";
}

void Report(const char* who, const CallFrame& f) {
  const uint32_t mask = Clobbered(f);
  for (unsigned i = 0; i < kRegisters; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    Text t;
    t << kRegisterNames[i] << " not preserved (was ";
    if (i < 8) {
      t.Hex(standin_callSentinels[i]) << ", now ";
      t.Hex(f.gpr[i]) << ")";
    } else {
      const unsigned x = 2 * (i - 8);
      t.Hex(standin_callSentinels[9 + x]).Hex(standin_callSentinels[8 + x], "") << ", now ";
      t.Hex(f.xmm[x + 1]).Hex(f.xmm[x], "") << ")";
    }
    standin_CallFault(who, t.buffer);
  }
  if (f.rspAfter != f.rspBefore) {
    Text t;
    t << "RSP not preserved (was ";
    t.Hex(f.rspBefore) << ", now ";
    t.Hex(f.rspAfter) << ")";
    standin_CallFault(who, t.buffer);
  }
  if (standin_misalignedEntry != nullptr) {
    Text t;
    t << GameFunctionName(standin_misalignedEntry) << " was called with a misaligned stack from ";
    t.Hex(reinterpret_cast<uint64_t>(standin_misalignedFrom));
    standin_misalignedEntry = nullptr;
    standin_CallFault(who, t.buffer);
  }
}

CallFrame Call(void* target, Arg a = {}, Arg b = {}, Arg c = {}, Arg d = {}) {
  CallFrame f{};
  f.target = target;
  f.args[0] = a.Register(0);
  f.args[1] = b.Register(1);
  f.args[2] = c.Register(2);
  f.args[3] = d.Register(3);
  standin_CheckedCallFrame(&f);
  return f;
}

CallFrame CheckedCall(const char* who, void* target, Arg a = {}, Arg b = {}, Arg c = {}, Arg d = {}) {
  CallFrame f = Call(target, a, b, c, d);
  Report(who, f);
  return f;
}

void* Address(void (*f)()) { return reinterpret_cast<void*>(f); }

}  // namespace

// The game's and the host's own calls of the plug-in's table entries, left to
// the compiler: each compiles to a tail jump through the entry it chose, so the
// plug-in's code runs with the checked call's registers.
using namespace game;
extern "C" {
int32_t standin_SinkProcessEvent(MenuEventSink* sink, const MenuOpenCloseEvent* event, MenuEventSource* source) {
  return sink->ProcessEvent(event, source);
}
void standin_SinkDestroy(MenuEventSink* sink) { sink->~MenuEventSink(); }
void standin_SinkDelete(MenuEventSink* sink) { delete sink; }
void standin_TaskExecute(host::UIDelegate_v1* task) { task->Execute(); }
void standin_TaskDiscard(host::UIDelegate_v1* task) { task->Discard(); }
}

extern "C" {

const char* standin_msvc_CallNameSite(const char* who, void* routine, void* enemy) {
  return reinterpret_cast<const char*>(CheckedCall(who, routine, enemy).rax);
}

uint64_t standin_msvc_CallTextSite(const char* who, void* routine, uint64_t a, uint64_t b, uint64_t c, int flag) {
  return CheckedCall(who, routine, a, b, c, Arg::Narrow(flag != 0, 1)).rax;
}

int standin_msvc_CallLookupSite(const char* who, void* routine, uint32_t* handle, void** slot) {
  return static_cast<uint8_t>(CheckedCall(who, routine, handle, slot).rax) != 0;
}

uint32_t standin_msvc_SendMenuEvent(void* sink, const void* event, void* source) {
  return static_cast<uint32_t>(CheckedCall("menu event sink entry 1",
                                           Address(reinterpret_cast<void (*)()>(&standin_SinkProcessEvent)), sink,
                                           event, source)
                                   .rax);
}

void* standin_msvc_DestroySink(void* sink, int alsoFree) {
  auto* helper = alsoFree ? &standin_SinkDelete : &standin_SinkDestroy;
  return reinterpret_cast<void*>(
      CheckedCall("menu event sink entry 0", Address(reinterpret_cast<void (*)()>(helper)), sink).rax);
}

void standin_msvc_ExecuteUITask(void* task) {
  CheckedCall("UI task entry 0 (Execute)", Address(reinterpret_cast<void (*)()>(&standin_TaskExecute)), task);
}

void standin_msvc_DiscardUITask(void* task) {
  CheckedCall("UI task entry 1 (Discard)", Address(reinterpret_cast<void (*)()>(&standin_TaskDiscard)), task);
}

int standin_msvc_CallQuery(void* function, const void* query, void* info) {
  return static_cast<uint8_t>(CheckedCall("SKSEPlugin_Query", function, query, info).rax) != 0;
}

int standin_msvc_CallLoad(void* function, const void* hostInterface) {
  return static_cast<uint8_t>(CheckedCall("SKSEPlugin_Load", function, hostInterface).rax) != 0;
}

void standin_msvc_CallListener(void* function, void* message) { CheckedCall("message listener", function, message); }

uint32_t standin_msvc_ProbeCall(void* routine, int64_t* rspMoved, int* misalignedGameCall) {
  CallFrame f = Call(routine);
  *rspMoved = static_cast<int64_t>(f.rspAfter - f.rspBefore);
  *misalignedGameCall = standin_misalignedEntry != nullptr;
  standin_misalignedEntry = nullptr;
  return Clobbered(f);
}

void standin_msvc_CheckedCall(const char* who, void* routine) { CheckedCall(who, routine); }

const char* standin_msvc_RegisterName(unsigned bit) { return bit < kRegisters ? kRegisterNames[bit] : nullptr; }
unsigned standin_msvc_RegisterCount(void) { return kRegisters; }

}  // extern "C"
