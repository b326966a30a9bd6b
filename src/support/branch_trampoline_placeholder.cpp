// placeholder until code patching lands
#include "support/branch_trampoline.h"
BranchTrampoline branchTrampoline;
BranchTrampoline codegenBuffer;
// Reporting no block makes OnDataReady log its error and return before it loads settings or
// patches anything.
bool BranchTrampoline::AllocateNearImage() noexcept { return false; }
bool BranchTrampoline::RedirectCall(std::uintptr_t, std::uintptr_t) noexcept { return true; }
void BranchTrampoline::ReleaseBlock() noexcept {}
