// The MSVC-ABI game side checks itself: its checked call must catch a callee
// that breaks a non-volatile register or the stack pointer, and its functions
// must leave the garbage above a narrow result that MSVC code may leave, so
// that a caller reading wider than the game defines goes wrong here as it
// would in the game.
#include <cstring>

#include "game_internal.h"
#include "standin.h"

using namespace standin;

// Routines for the checked call: one that keeps what it must while changing
// every volatile register, one per non-volatile register that breaks it, one
// that breaks only the upper lane of XMM15, one that returns with the stack
// pointer 8 bytes too high, and two that call a game function, with the
// stack aligned and 8 bytes off.
asm(R"(
  .intel_syntax noprefix
  .text
  .globl abi_KeepsEverything
abi_KeepsEverything:
  push rbx
  push rbp
  sub rsp, 0x20
  mov rbx, 1
  mov rbp, 2
  xor eax, eax
  xor ecx, ecx
  xor edx, edx
  xor r8d, r8d
  xor r9d, r9d
  xor r10d, r10d
  xor r11d, r11d
  pxor xmm0, xmm0
  pxor xmm1, xmm1
  pxor xmm2, xmm2
  pxor xmm3, xmm3
  pxor xmm4, xmm4
  pxor xmm5, xmm5
  add rsp, 0x20
  pop rbp
  pop rbx
  ret
  .irp reg, rbx, rbp, rdi, rsi, r12, r13, r14, r15
  .globl abi_Breaks_\reg
abi_Breaks_\reg:
  xor \reg, \reg
  ret
  .endr
  .irp n, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
  .globl abi_Breaks_xmm\n
abi_Breaks_xmm\n:
  pxor xmm\n, xmm\n
  ret
  .endr
  .globl abi_BreaksUpperXmm15
abi_BreaksUpperXmm15:
  xorps xmm0, xmm0
  movlhps xmm15, xmm0
  ret
  .globl abi_MovesStack
abi_MovesStack:
  pop rax
  add rsp, 8
  jmp rax
  .globl abi_CallsGameAligned
abi_CallsGameAligned:
  sub rsp, 0x28
  call [rip+abi_setEnemyBarText]
  add rsp, 0x28
  ret
  .globl abi_CallsGameMisaligned
abi_CallsGameMisaligned:
  sub rsp, 0x20
  call [rip+abi_setEnemyBarText]
  add rsp, 0x20
  ret
  .globl abi_SinkBreaksRbx
abi_SinkBreaksRbx:
  xor ebx, ebx
  xor eax, eax
  ret
  .globl abi_SinkDestroy
abi_SinkDestroy:
  mov rax, rcx
  ret
  .att_syntax
)");

extern "C" {
void* abi_setEnemyBarText = nullptr;  // the game function the two callers above call
void abi_CallsGameAligned();
void abi_CallsGameMisaligned();
void abi_KeepsEverything();
void abi_Breaks_rbx();
void abi_Breaks_rbp();
void abi_Breaks_rdi();
void abi_Breaks_rsi();
void abi_Breaks_r12();
void abi_Breaks_r13();
void abi_Breaks_r14();
void abi_Breaks_r15();
void abi_Breaks_xmm6();
void abi_Breaks_xmm7();
void abi_Breaks_xmm8();
void abi_Breaks_xmm9();
void abi_Breaks_xmm10();
void abi_Breaks_xmm11();
void abi_Breaks_xmm12();
void abi_Breaks_xmm13();
void abi_Breaks_xmm14();
void abi_Breaks_xmm15();
void abi_BreaksUpperXmm15();
void abi_MovesStack();
void abi_SinkBreaksRbx();
void abi_SinkDestroy();
}

namespace {
void* Code(void (*f)()) { return reinterpret_cast<void*>(f); }
}  // namespace

STANDIN_SCENARIO(abi_checked_call_self_test) {
  struct Case {
    void (*routine)();
    std::vector<std::string> clobbered;
    long long rspMoved;
    bool misalignedGameCall = false;
  };
  abi_setEnemyBarText = reinterpret_cast<void*>(ImageBase() + off::SetEnemyBarText);
  const Case cases[] = {
      {abi_KeepsEverything, {}, 0},         {abi_Breaks_rbx, {"RBX"}, 0},           {abi_Breaks_rbp, {"RBP"}, 0},
      {abi_Breaks_rdi, {"RDI"}, 0},         {abi_Breaks_rsi, {"RSI"}, 0},           {abi_Breaks_r12, {"R12"}, 0},
      {abi_Breaks_r13, {"R13"}, 0},         {abi_Breaks_r14, {"R14"}, 0},           {abi_Breaks_r15, {"R15"}, 0},
      {abi_Breaks_xmm6, {"XMM6"}, 0},       {abi_Breaks_xmm7, {"XMM7"}, 0},         {abi_Breaks_xmm8, {"XMM8"}, 0},
      {abi_Breaks_xmm9, {"XMM9"}, 0},       {abi_Breaks_xmm10, {"XMM10"}, 0},       {abi_Breaks_xmm11, {"XMM11"}, 0},
      {abi_Breaks_xmm12, {"XMM12"}, 0},     {abi_Breaks_xmm13, {"XMM13"}, 0},       {abi_Breaks_xmm14, {"XMM14"}, 0},
      {abi_Breaks_xmm15, {"XMM15"}, 0},     {abi_BreaksUpperXmm15, {"XMM15"}, 0},   {abi_MovesStack, {}, 8},
      {abi_CallsGameAligned, {}, 0, false}, {abi_CallsGameMisaligned, {}, 0, true},
  };
  for (const Case& c : cases) {
    const CallCheck check = ProbeCheckedCall(Code(c.routine));
    CHECK_EQ(check.clobbered, c.clobbered);
    CHECK_EQ(check.rspMoved, c.rspMoved);
    CHECK_EQ(check.misalignedGameCall, c.misalignedGameCall);
  }
}

// A routine that breaks R12, called as the game calls the plug-in: the fault
// names the register and the scenario fails (expected by its test).
STANDIN_SCENARIO(abi_clobber_fails_the_scenario) { CheckedCall("self-test routine", Code(abi_Breaks_r12)); }

// A routine that calls a game function with the stack 8 bytes off: the fault
// names the function (expected by its test).
STANDIN_SCENARIO(abi_misaligned_game_call_fails_the_scenario) {
  abi_setEnemyBarText = reinterpret_cast<void*>(ImageBase() + off::SetEnemyBarText);
  CheckedCall("self-test routine", Code(abi_CallsGameMisaligned));
}

// The same through the game's own dispatch of a menu event: a sink whose
// handler breaks RBX, registered as the plug-in registers its sink.
STANDIN_SCENARIO(abi_sink_clobber_fails_the_scenario) {
  static void* const table[] = {Code(abi_SinkDestroy), Code(abi_SinkBreaksRbx)};
  static struct { void* const* table; } sink{table};
  char* registry = *reinterpret_cast<char**>(ImageBase() + off::MenuRegistry);
  using AddSink = void (*)(void*, void*);
  reinterpret_cast<AddSink>(ImageBase() + off::AddMenuEventSink)(registry + 8, &sink);
  OpenMenu("HUD Menu");
}

// ---------------------------------------------------------------- results wider than the game defines
namespace {

// A caller of ResolveRefHandle that declares its result as Result: with a
// 32-bit int it reads EAX where the game defines only AL, takes a failed
// lookup for a found one and asks for the name of the null reference.
template <class Result>
std::string NameOfLookedUp(std::uint32_t handle) {
  using Resolve = Result (*)(std::uint32_t*, void**);
  using DisplayName = const char* (*)(void*);
  std::uint32_t h = handle;
  void* slot = nullptr;
  if (!reinterpret_cast<Resolve>(ImageBase() + off::ResolveRefHandle)(&h, &slot)) return "(not found)";
  return reinterpret_cast<DisplayName>(ImageBase() + off::RefDisplayName)(slot);
}

template <class Fn>
Fn Game(std::uintptr_t offset) {
  return reinterpret_cast<Fn>(ImageBase() + offset);
}
template <class Fn>
Fn TableEntry(void* object, int entry) {
  return reinterpret_cast<Fn>((*static_cast<void* const* const*>(object))[entry]);
}
std::uint64_t Bits(double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

}  // namespace

// Read at their declared width the game's results are right; read wider they
// carry the garbage MSVC code may leave there.
STANDIN_SCENARIO(abi_narrow_results_have_garbage_above) {
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  GameObject& wolf = CreateActor("Wolf", 3);
  wolf.lookupFails = true;

  CHECK_EQ(NameOfLookedUp<bool>(orc.handle), "Orc");
  CHECK_EQ(NameOfLookedUp<bool>(wolf.handle), "(not found)");
  std::uint32_t h = wolf.handle;
  void* slot = nullptr;
  const std::uint64_t lookupRax = Game<std::uint64_t (*)(std::uint32_t*, void**)>(off::ResolveRefHandle)(&h, &slot);
  CHECK_EQ(lookupRax & 0xFF, 0u);
  CHECK(static_cast<std::uint32_t>(lookupRax) != 0);  // EAX says "found"

  const std::uint64_t levelRax = Game<std::uint64_t (*)(void*)>(off::ActorLevel)(orc.address);
  CHECK_EQ(levelRax & 0xFFFF, 12u);
  CHECK(static_cast<std::uint32_t>(levelRax) != 12u);

  void* values = static_cast<char*>(orc.address) + field::ActorValues;
  CHECK_EQ(TableEntry<float (*)(void*, std::uint32_t)>(values, 1)(values, 24), 80.0f);
  const double wide = TableEntry<double (*)(void*, std::uint32_t)>(values, 1)(values, 24);
  CHECK_EQ(Bits(wide) >> 32, 0x7FC0BAD0u);  // the lane beside the float

  const std::uint64_t handleRax = reinterpret_cast<std::uint64_t (*)()>(Entries().ObtainPluginHandle)();
  CHECK_EQ(handleRax & 0xFFFFFFFF, 0x2Au);
  CHECK(handleRax >> 32 != 0);
}

// The fault of a caller that reads EAX for the lookup's bool: expected to
// fail this scenario with the game's fault on the null reference.
STANDIN_SCENARIO(abi_lookup_result_read_as_int_fails) {
  GameObject& wolf = CreateActor("Wolf", 3);
  wolf.lookupFails = true;
  Say("abi", "wolf looked up as int: %s", NameOfLookedUp<std::int32_t>(wolf.handle).c_str());
}
