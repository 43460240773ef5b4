/*
 * Swaps the address the main executable holds for one imported function in its import address
 * table, so the program's own calls of it go to a replacement. findSlot walks the PE headers of
 * the module from GetModuleHandleW(nullptr) to the one table entry for that library and function
 * name. The constructor keeps the address found there and writes the replacement, and the
 * destructor writes the kept address back. When two hooks cover one slot, the later one keeps the
 * earlier replacement as its original, so they must end in reverse order.
 */
#include "support/import_hook.h"

#include <windows.h>

#include <cctype>
#include <stdexcept>

namespace zovra::windows_test {
namespace {

// A whole-name match, ignoring case: "KERNEL32.dll" matches "kernel32.DLL", but "dwmapi" does not
// match "dwmapi.dll" because both strings must end at the same index.
bool sameLibrary(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return !a[i] && i == b.size();
}

// The descriptor list ends at an entry whose Name is 0. OriginalFirstThunk lists the imported
// names and FirstThunk the parallel slots holding the bound addresses, so both advance together.
// Imports by ordinal have no name to compare and are skipped.
void** findSlot(const std::string& library, const std::string& function) {
  auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
  for (; descriptor->Name; ++descriptor) {
    if (!sameLibrary(reinterpret_cast<const char*>(base + descriptor->Name), library)) continue;
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (function == reinterpret_cast<const char*>(byName->Name)) return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  throw std::runtime_error("the test program does not import " + function + " from " + library);
}

// The table may sit on a read-only page, so it is made writable just for the store and then given
// back its previous protection.
void writeSlot(void** slot, void* value) {
  DWORD previous = 0;
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &previous);
  *slot = value;
  VirtualProtect(slot, sizeof(void*), previous, &previous);
}

}  // namespace

ImportHook::ImportHook(const std::string& library, const std::string& function, void* replacement)
    : _slot(findSlot(library, function)), _original(*_slot) {
  writeSlot(_slot, replacement);
}

ImportHook::~ImportHook() { writeSlot(_slot, _original); }

}  // namespace zovra::windows_test
