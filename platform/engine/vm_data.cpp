// Engine stand-in: the server's game module as far as the host build has one: a real data area
// in which module addresses point, and the conversion of such an address into a host pointer.

#include "platform/engine/server.h"
#include "platform/engine/vm.h"

namespace {

constexpr int kGameDataSize = 1 << 20;  // a power of two, as the virtual machine's data areas are

alignas(16) uint8_t gameData[kGameDataSize];

intptr_t GameSystemCall(intptr_t *args) { return SV_GameTrapDispatch(args); }

vm_t gameVm = {
    GameSystemCall, "qagame", nullptr, nullptr, 0, 0, nullptr, 0, nullptr, 0, gameData, kGameDataSize - 1,
    kGameDataSize,
};

}  // namespace

extern "C" {

vm_t *gvm = &gameVm;

void *VM_HostPointer(vm_t *vm, intptr_t moduleAddress) {
    if (!vm || !moduleAddress || !vm->dataBase) {
        return nullptr;
    }
    return vm->dataBase + (static_cast<uintptr_t>(moduleAddress) & static_cast<uintptr_t>(vm->dataMask));
}

}  // extern "C"
