#pragma once
namespace wf {
// Registers the shell's pictures (they live in a static library, whose resources the linker
// would otherwise drop). Safe to call more than once.
void init_shell_resources();
}  // namespace wf
