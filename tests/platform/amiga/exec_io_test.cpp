// Exec's ports, signals, devices and system objects in the stand-in: what the library's devices and
// the sound engines rely on, across the program's task and a device's thread.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/amiga/exec_stub.h"

namespace {

// A device that finishes CMD_READ at once and answers CMD_WRITE later from its own thread.
Device gEchoBase;
// Grows over the whole run and is not reset in SetUp, so a test compares it with a value taken
// beforehand.
std::atomic<int> gEchoCloses{0};
// Unit 7 plays the unit that refuses to open; io_Device is then left as it was.
int8 EchoOpen(IORequest *request, uint32 unit, uint32) {
    if (unit == 7) {
        return IOERR_OPENFAIL;
    }
    request->io_Device = &gEchoBase;
    return 0;
}
void EchoClose(IORequest *) { gEchoCloses++; }
void EchoBegin(IORequest *request) {
    auto *std = reinterpret_cast<IOStdReq *>(request);
    if (request->io_Command == CMD_READ) {
        std->io_Actual = 42;
        // A quick request is finished when this returns, with the flag still set to say so. A
        // reply as well would leave a stray message on the port.
        if (!(request->io_Flags & IOF_QUICK)) {
            IExec->ReplyMsg(&request->io_Message);
        }
        return;
    }
    // Clearing the flag tells the sender that the answer comes later as a message, so WaitIO has
    // to wait for it.
    request->io_Flags &= static_cast<uint8>(~IOF_QUICK);
    // The thread keeps the bare pointer and is detached, so the request must stay allocated until
    // its reply has been taken.
    std::thread([request] {
        // Filled in before the reply, because the owner may read or reuse the request as soon as
        // the reply arrives.
        reinterpret_cast<IOStdReq *>(request)->io_Actual = 7;
        IExec->ReplyMsg(&request->io_Message);
    }).detach();
}
const AmigaStubDevice kEcho = {"echo.device", EchoOpen, EchoClose, EchoBegin, nullptr, nullptr, nullptr};

class ExecIO : public ::testing::Test {
protected:
    void SetUp() override {
        AmigaStub_ResetExecIO();
        AmigaStub_RegisterDevice(&kEcho);
    }
    void TearDown() override {
        AmigaStub_UnregisterDevice("echo.device");
        AmigaStub_ResetCPUInfo();
    }
};

TEST_F(ExecIO, PortsSignalTheirTaskFromAnotherThread) {
    int portsBefore = AmigaStub_ExecIOCounters()->ports;
    auto *port = static_cast<MsgPort *>(IExec->AllocSysObjectTags(ASOT_PORT, TAG_END));
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->mp_SigTask, IExec->FindTask(nullptr));
    EXPECT_GE(port->mp_SigBit, 16);
    Message message{};
    std::thread sender([&] { IExec->PutMsg(port, &message); });
    // It does not matter whether the message comes before or after this call: the signal stays set
    // until it is taken.
    uint32 got = IExec->Wait(1u << port->mp_SigBit);
    sender.join();
    EXPECT_EQ(got, 1u << port->mp_SigBit);
    EXPECT_EQ(IExec->GetMsg(port), &message);
    EXPECT_EQ(IExec->GetMsg(port), nullptr);

    // A signal sent to the task is kept until it is taken; SetSignal answers and clears it.
    IExec->Signal(IExec->FindTask(nullptr), 0x10);
    // With new bits of 0 and the mask 0x10, this returns the old signals and clears that one bit,
    // so the second call finds it gone.
    EXPECT_EQ(IExec->SetSignal(0, 0x10) & 0x10, 0x10u);
    EXPECT_EQ(IExec->SetSignal(0, 0x10) & 0x10, 0u);
    IExec->FreeSysObject(ASOT_PORT, port);
    EXPECT_EQ(AmigaStub_ExecIOCounters()->ports, portsBefore);
}

TEST_F(ExecIO, RequestsTakeTheirSizeAndFaultInjectionRefusesTheNth) {
    auto *port = IExec->CreateMsgPort();
    // Asks for eight bytes more than an IOStdReq, to see that the requested size is kept and not
    // that of a known type.
    auto *request = static_cast<IOStdReq *>(IExec->AllocSysObjectTags(
        ASOT_IOREQUEST, ASOIOR_Size, static_cast<uintptr_t>(sizeof(IOStdReq) + 8), ASOIOR_ReplyPort,
        reinterpret_cast<uintptr_t>(port), TAG_END));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->io_Message.mn_Length, sizeof(IOStdReq) + 8);
    EXPECT_EQ(request->io_Message.mn_ReplyPort, port);
    // Counts from here: the next object is made, the one after it is refused.
    AmigaStub_FailSysObject(2);
    IORequest *first = IExec->CreateIORequest(port, sizeof(IORequest));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(IExec->CreateIORequest(port, sizeof(IORequest)), nullptr);
    EXPECT_EQ(AmigaStub_ExecIOCounters()->objectFailures, 1);
    IExec->DeleteIORequest(first);
    IExec->FreeSysObject(ASOT_PORT, request);  // wrong type: refused and counted
    EXPECT_EQ(AmigaStub_ExecIOCounters()->badObjectFrees, 1);
    IExec->FreeSysObject(ASOT_IOREQUEST, request);
    IExec->DeleteMsgPort(port);
}

TEST_F(ExecIO, DevicesOpenRunRequestsQuickAndLateAndClose) {
    auto *port = IExec->CreateMsgPort();
    auto *request = reinterpret_cast<IOStdReq *>(IExec->CreateIORequest(port, sizeof(IOStdReq)));
    auto *asIO = reinterpret_cast<IORequest *>(request);
    EXPECT_NE(IExec->OpenDevice("echo.device", 7, asIO, 0), 0);
    EXPECT_EQ(IExec->OpenDevice("missing.device", 0, asIO, 0), IOERR_OPENFAIL);
    AmigaStub_FailOpenDevice(1);
    // EchoOpen accepts unit 0, so this failure is the injected one. It is used up here, and the
    // next open works.
    EXPECT_NE(IExec->OpenDevice("echo.device", 0, asIO, 0), 0);
    ASSERT_EQ(IExec->OpenDevice("echo.device", 0, asIO, 0), 0);
    EXPECT_EQ(request->io_Device, &gEchoBase);

    request->io_Command = CMD_READ;
    EXPECT_EQ(IExec->DoIO(asIO), 0);
    EXPECT_EQ(request->io_Actual, 42u);

    request->io_Command = CMD_WRITE;
    IExec->SendIO(asIO);
    EXPECT_EQ(IExec->WaitIO(asIO), 0);
    EXPECT_EQ(request->io_Actual, 7u);
    EXPECT_EQ(IExec->CheckIO(asIO), asIO);
    EXPECT_EQ(IExec->GetMsg(port), nullptr) << "WaitIO takes the reply off the port";

    int closes = gEchoCloses;
    IExec->CloseDevice(asIO);
    // The second close finds no open device: it is counted as bad and must not reach EchoClose
    // again.
    IExec->CloseDevice(asIO);
    EXPECT_EQ(gEchoCloses, closes + 1);
    EXPECT_EQ(AmigaStub_ExecIOCounters()->badDeviceCloses, 1);
    IExec->DeleteIORequest(asIO);
    IExec->DeleteMsgPort(port);
}

TEST_F(ExecIO, ProcessorAnswersOnlyTheTagsItIsGiven) {
    AmigaStubCPUInfo cpu{};
    cpu.family = 2;
    cpu.processorSpeed = 800000000ull;
    // A tag's bit is its distance from GCIT_Family, so the family has bit 0. The model and the
    // model string are left out, which is why their variables must still hold 99 and "kept"
    // afterwards.
    cpu.answered = 1u << (GCIT_Family - GCIT_Family) | 1u << (GCIT_ProcessorSpeed - GCIT_Family);
    AmigaStub_SetCPUInfo(&cpu);
    uint32 family = 99, model = 99;
    uint64_t speed = 0;
    const char *name = "kept";
    IExec->GetCPUInfoTags(GCIT_Family, reinterpret_cast<uintptr_t>(&family), GCIT_Model,
                          reinterpret_cast<uintptr_t>(&model), GCIT_ProcessorSpeed, reinterpret_cast<uintptr_t>(&speed),
                          GCIT_ModelString, reinterpret_cast<uintptr_t>(&name), TAG_END);
    EXPECT_EQ(family, 2u);
    EXPECT_EQ(model, 99u);
    EXPECT_EQ(speed, 800000000ull);
    EXPECT_STREQ(name, "kept");
}

TEST_F(ExecIO, CacheClearIsRecorded) {
    char block[64];
    IExec->CacheClearE(block, sizeof block, CACRF_ClearD | CACRF_ClearI);
    APTR address = nullptr;
    uint32 length = 0, caches = 0;
    AmigaStub_LastCacheClear(&address, &length, &caches);
    EXPECT_EQ(address, block);
    EXPECT_EQ(length, sizeof block);
    EXPECT_EQ(caches, CACRF_ClearD | CACRF_ClearI);
}

}  // namespace
