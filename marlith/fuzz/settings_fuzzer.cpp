/*
 * Loads arbitrary bytes as the settings file, saves the resulting state and loads it again,
 * trapping when the save fails or one of the four compared flags changes.
 */
#include <cstdint>

#include "marlith/fuzz/fuzz_file.h"
#include "marlith/workspace/workspace_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& scratch = marlith::fuzz::Scratch();
  marlith::Workspace_State state;
  // Comes first so that the state points at the scratch folder the settings file is put in.
  marlith::Set_Workspace_Folders(state, scratch.path());
  scratch.Put(marlith::kSettingsFileName, data, size);
  marlith::Read_Settings(state);
  // Rewriting what was read must always work and read back the flags.
  const marlith::Workspace_State first = state;
  if (!marlith::Save_Setting(state).ok()) __builtin_trap();
  marlith::Read_Settings(state);
  if (state.Enable_Internet != first.Enable_Internet || state.Enable_Update != first.Enable_Update ||
      state.Enable_Jump_Field_Tables != first.Enable_Jump_Field_Tables ||
      state.Double_Click_Auto_Size != first.Double_Click_Auto_Size) {
    __builtin_trap();
  }
  return 0;
}
