// ahi.device's calls as the sound engines make them: opening, the mode's attributes, the event
// log they are compared by, the contract checks, fault injection and the mode requester.

#include <gtest/gtest.h>

#include <functional>

#include "platform/amiga/dos.h"
#include "tests/platform/amiga/ahi/ahi_fixture.h"

namespace ahi_test {
namespace {

// ---- Opening ----

struct OpenCase {
    // Names the row in the scoped trace, so that a failed check says which request it came from.
    const char *what;
    // Bytes asked of CreateIORequest. A value below sizeof(AHIRequest) also keeps the test from
    // writing the version field.
    uint32 size;
    uint16 version;
    uint32 unit;
    bool opens;
    // Contract violations expected from the open alone. Only the undersized request counts as one;
    // an unsupported version or unit is refused without a violation.
    int violations;
};

// A plain TEST rather than the fixture: AhiTest holds the device open for its whole life, which
// would upset the devicesOpen counts checked here. The stub therefore has to be registered by
// hand.
TEST(AhiOpen, RequestSizeVersionAndUnitDecide) {
    AHIStub_Register();
    const OpenCase cases[] = {
        {"the engines' request", sizeof(AHIRequest), 4, AHI_NO_UNIT, true, 0},
        {"the device's own version", sizeof(AHIRequest), 6, AHI_NO_UNIT, true, 0},
        {"a newer version than the device", sizeof(AHIRequest), 7, AHI_NO_UNIT, false, 0},
        {"a hardware unit", sizeof(AHIRequest), 4, 0, false, 0},
        {"an 80-byte request, too small on the host", 80, 4, AHI_NO_UNIT, false, 1},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.what);
        AHIStub_Reset();
        MsgPort *port = IExec->CreateMsgPort();
        auto *request = reinterpret_cast<AHIRequest *>(IExec->CreateIORequest(port, c.size));
        // The version is written only when the allocation holds a whole AHIRequest. In the 80-byte
        // row the write could land past the end of the block.
        if (c.size >= sizeof(AHIRequest)) {
            request->ahir_Version = c.version;
        }
        int8 error = IExec->OpenDevice(AHINAME, c.unit, reinterpret_cast<IORequest *>(request), 0);
        EXPECT_EQ(error == 0, c.opens);
        EXPECT_EQ(AHIStub_ViolationCount(), c.violations);
        EXPECT_EQ(AHIStub_Counters().devicesOpen, c.opens ? 1 : 0);
        // Only a successful open is paired with CloseDevice. After a refused one there is nothing
        // to close, and just the request and its port are deleted.
        if (error == 0) {
            EXPECT_NE(request->ahir_Std.io_Device, nullptr);
            IExec->CloseDevice(reinterpret_cast<IORequest *>(request));
        }
        // Holds for both outcomes: a refused open must not have raised the count, and a close must
        // have brought it back from 1 to 0.
        EXPECT_EQ(AHIStub_Counters().devicesOpen, 0);
        IExec->DeleteIORequest(reinterpret_cast<IORequest *>(request));
        IExec->DeleteMsgPort(port);
    }
}

// Both the name and the version must match: "main" at version 2 and "other" at version 1 each give
// null. The last check shows that the interface the fixture got earlier still works after those
// refusals.
TEST_F(AhiTest, MainInterfaceVersionOneOnly) {
    Library *base = &request->ahir_Std.io_Device->dd_Library;
    EXPECT_STREQ(base->lib_Name, "ahi.device");
    EXPECT_EQ(IExec->GetInterface(base, "main", 2, nullptr), nullptr);
    EXPECT_EQ(IExec->GetInterface(base, "other", 1, nullptr), nullptr);
    EXPECT_EQ(AHI->AHI_SampleFrameSize(AHIST_S16S), 4u);
}

TEST_F(AhiTest, SampleFrameSizes) {
    // Pairs of sample type and bytes per frame, which is channels times bytes per sample: 16-bit
    // stereo is 2 * 2 = 4. The type 7 is not a known one and gives 0 rather than an error.
    const uint32 expected[][2] = {{AHIST_M8S, 1}, {AHIST_M16S, 2}, {AHIST_S8S, 2}, {AHIST_S16S, 4}, {7, 0}};
    for (const auto &e : expected) {
        EXPECT_EQ(AHI->AHI_SampleFrameSize(e[0]), e[1]) << "type " << e[0];
    }
}

// ---- Allocation and the mode ----

TEST_F(AhiTest, AllocationAndModeAttributes) {
    // A rate of 22050 instead of the fixture's default 44100, so that the rate query below can be
    // seen to return what was asked for.
    AHIAudioCtrl *ctrl = Alloc(1, 1, nullptr, 0, 22050);
    ASSERT_NE(ctrl, nullptr);
    uint32 max = 0, id = 0, mix = 0;
    char name[256] = {};
    // With AHI_INVALID_ID the mode is taken from the control, which is why AHIDB_AudioID can
    // report it. AHIDB_BufferLen is an input among the outputs: it gives the size of the array
    // that AHIDB_Name fills.
    EXPECT_TRUE(AHI->AHI_GetAudioAttrs(AHI_INVALID_ID, ctrl, AHIDB_MaxPlaySamples, reinterpret_cast<uintptr_t>(&max),
                                       AHIDB_BufferLen, uintptr_t{256}, AHIDB_Name, reinterpret_cast<uintptr_t>(name),
                                       AHIDB_AudioID, reinterpret_cast<uintptr_t>(&id), TAG_END));
    EXPECT_EQ(max, 1024u);
    EXPECT_STREQ(name, "Host: 16 bit stereo");
    EXPECT_EQ(id, 0x00020004u);
    EXPECT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_MixFreq_Query, reinterpret_cast<uintptr_t>(&mix), TAG_END), AHIE_OK);
    EXPECT_EQ(mix, 22050u);
    EXPECT_EQ(AHI->AHI_FreeAudio(ctrl), AHIE_OK);

    // The mixing rate the engines ask for by default, and modes the device does not have.
    ctrl = AHI->AHI_AllocAudio(AHIA_AudioID, uintptr_t{0}, AHIA_MixFreq, uintptr_t{AHI_DEFAULT_FREQ}, AHIA_Channels,
                               uintptr_t{1}, AHIA_Sounds, uintptr_t{1}, TAG_END);
    ASSERT_NE(ctrl, nullptr);
    // AHI_DEFAULT_FREQ is a request for the device's own choice, so the rate has to be queried
    // afterwards; it comes out as 44100.
    AHI->AHI_ControlAudio(ctrl, AHIC_MixFreq_Query, reinterpret_cast<uintptr_t>(&mix), TAG_END);
    EXPECT_EQ(mix, 44100u);
    AHI->AHI_FreeAudio(ctrl);
    EXPECT_EQ(AHI->AHI_AllocAudio(AHIA_AudioID, uintptr_t{0x12345}, AHIA_Channels, uintptr_t{1}, AHIA_Sounds,
                                  uintptr_t{1}, TAG_END),
              nullptr);
    EXPECT_EQ(AHI->AHI_AllocAudio(AHIA_Sounds, uintptr_t{1}, TAG_END), nullptr);  // no channels
    // Both good controls were freed and the two refused allocations left nothing behind.
    EXPECT_EQ(AHIStub_Counters().liveCtrls, 0);

    // A test may make the rate query answer what a real mode might (0 included).
    AHIStubConfig config = AHIStub_DefaultConfig();
    config.queryMixFreq = 0;
    config.modeName = "Other mode";
    AHIStub_Configure(&config);
    ctrl = Alloc(1, 1);
    // A value other than the expected 0, so that the check fails if the query does not write its
    // result.
    mix = 7;
    AHI->AHI_ControlAudio(ctrl, AHIC_MixFreq_Query, reinterpret_cast<uintptr_t>(&mix), TAG_END);
    EXPECT_EQ(mix, 0u);
    // Six bytes hold five characters and the terminating zero, so "Other mode" comes back as
    // "Other".
    AHI->AHI_GetAudioAttrs(AHI_INVALID_ID, ctrl, AHIDB_BufferLen, uintptr_t{6}, AHIDB_Name,
                           reinterpret_cast<uintptr_t>(name), TAG_END);
    EXPECT_STREQ(name, "Other");  // cut to the buffer's length
    AHI->AHI_FreeAudio(ctrl);
    ExpectNoViolations();
}

// Pins the exact text of each logged call, since logs are compared as strings. A change in field
// order or number format breaks these comparisons even when the calls behave the same.
TEST_F(AhiTest, EventLogTextsForTheCallsEnginesCompare) {
    Hook hook = {};
    hook.h_Entry = [](Hook *, APTR, APTR) -> uint32 { return 0; };
    // 0x320000 is 50 in 16.16 fixed point, and is logged below as 3276800. No frames are mixed in
    // this test, so the hook has nothing to do and only its presence matters.
    AHIAudioCtrl *ctrl = Alloc(4, 31, &hook, 0x320000);
    ASSERT_NE(ctrl, nullptr);
    static const int8_t data[64] = {};
    EXPECT_EQ(Load(ctrl, 3, data, 64), AHIE_OK);
    // The range ends exactly at the sound's end, 8 + 56 = 64 frames, and is therefore still within
    // the contract.
    AHI->AHI_SetSound(2, 3, 8, 56, ctrl, AHISF_IMM);
    AHI->AHI_SetSound(2, AHI_NOSOUND, 0, 0, ctrl, AHISF_NONE);
    AHI->AHI_SetFreq(2, 8287, ctrl, AHISF_IMM);
    AHI->AHI_SetVol(2, 64 * 1024, 0, ctrl, AHISF_IMM);
    AHI->AHI_UnloadSound(3, ctrl);
    AHI->AHI_FreeAudio(ctrl);

    // After the plain values come the tags in the order they were passed, each as a hexadecimal
    // tag and its value. The hook appears as a word instead of its address, so the text is the
    // same from run to run.
    EXPECT_EQ(Calls(AHISTUB_ALLOCAUDIO),
              std::vector<std::string>{"AHI_AllocAudio 0 44100 4 31 3276800 1 0x80000001=0 0x80000002=44100 "
                                       "0x80000003=4 0x80000004=31 0x80000006=hook 0x80000007=3276800"});
    EXPECT_EQ(Calls(AHISTUB_LOADSOUND), std::vector<std::string>{"AHI_LoadSound 3 0 0 64 0"});
    // AHI_NOSOUND is logged as its 16-bit value 65535, and the last number is the flags: 1 for
    // AHISF_IMM, 0 for AHISF_NONE.
    EXPECT_EQ(Calls(AHISTUB_SETSOUND), (std::vector<std::string>{"AHI_SetSound 2 3 8 56 1", "AHI_SetSound 2 65535 0 0 0"}));
    EXPECT_EQ(Calls(AHISTUB_SETFREQ), std::vector<std::string>{"AHI_SetFreq 2 8287 1"});
    EXPECT_EQ(Calls(AHISTUB_SETVOL), std::vector<std::string>{"AHI_SetVol 2 65536 0 1"});
    EXPECT_EQ(AHIStub_CountCalls(AHISTUB_UNLOADSOUND), 1);
    AHIStubEvent event;
    // The newest event is at count - 1. Freeing the control was the last call made, so nothing may
    // have been logged after it.
    ASSERT_TRUE(AHIStub_Event(AHIStub_EventCount() - 1, &event));
    EXPECT_EQ(event.call, AHISTUB_FREEAUDIO);
    EXPECT_EQ(event.ctrl, 1);
    // Zero because the call came straight from the test. A call made inside a player hook is
    // logged with 1, as the mixer tests check.
    EXPECT_EQ(event.onMixer, 0);
    ExpectNoViolations();
}

// ---- Contract ----

struct ContractCase {
    const char *what;
    // Makes the offending call. It gets the fixture's interface and a valid control; the rows
    // about unknown handles ignore the control and pass a handle of their own.
    std::function<void(AHIIFace *, AHIAudioCtrl *)> call;
    const char *text;  // a part of the one violation's text
};

// Every row starts from the same state: 2 channels (0 and 1), 4 sounds (0 to 3) and only sound 0
// loaded, with 100 frames. The range row asks for frames 90 to 109 and so runs past the end by 10.
TEST_F(AhiTest, EachBreachOfTheContractCountsOnce) {
    // Static, so that the lambda that loads it can use it without a capture.
    static const int8_t data[100] = {};
    const ContractCase cases[] = {
        {"sound never loaded", [](AHIIFace *a, AHIAudioCtrl *c) { a->AHI_SetSound(0, 1, 0, 10, c, AHISF_IMM); },
         "sound 1 is not loaded"},
        {"sound beyond the allocation", [](AHIIFace *a, AHIAudioCtrl *c) { a->AHI_SetSound(0, 9, 0, 10, c, AHISF_IMM); },
         "beyond the sounds allocated"},
        {"range beyond the sound", [](AHIIFace *a, AHIAudioCtrl *c) { a->AHI_SetSound(0, 0, 90, 20, c, AHISF_IMM); },
         "beyond its 100 frames"},
        {"channel beyond the allocation", [](AHIIFace *a, AHIAudioCtrl *c) { a->AHI_SetVol(2, 0, 0, c, AHISF_IMM); },
         "channel 2 beyond the 2 allocated"},
        {"loading beyond the allocation",
         [](AHIIFace *a, AHIAudioCtrl *c) {
             // The sample itself is valid; only the sound number 4 is wrong. The load must report
             // an error as well as count a violation.
             AHISampleInfo info = {AHIST_M8S, const_cast<int8_t *>(data), 10};
             EXPECT_EQ(a->AHI_LoadSound(4, AHIST_SAMPLE, &info, c), AHIE_UNKNOWN);
         },
         "sound 4 beyond the 4 allocated"},
        {"unloading what is not loaded", [](AHIIFace *a, AHIAudioCtrl *c) { a->AHI_UnloadSound(2, c); },
         "sound 2 is not loaded"},
        {"a handle never returned",
         [](AHIIFace *a, AHIAudioCtrl *) {
             // A zeroed control on the stack. It has the right type but did not come from
             // AHI_AllocAudio, which is what the check must notice.
             AHIAudioCtrl fake = {};
             a->AHI_SetFreq(0, 1, &fake, AHISF_IMM);
         },
         "never returned"},
        {"a requester never allocated",
         [](AHIIFace *a, AHIAudioCtrl *) {
             AHIAudioModeRequester fake = {};
             EXPECT_FALSE(a->AHI_AudioRequest(&fake, TAG_END));
         },
         "did not return"},
    };
    for (const ContractCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the violations of the row before, so the count is exactly 1 and the text is at
        // index 0. The fixture's interface stays usable across a reset.
        AHIStub_Reset();
        AHIAudioCtrl *ctrl = Alloc(2, 4);
        ASSERT_NE(ctrl, nullptr);
        ASSERT_EQ(Load(ctrl, 0, data, 100), AHIE_OK);
        c.call(AHI, ctrl);
        // An assertion, because the next line reads the text at index 0, which is there only if a
        // violation was counted.
        ASSERT_EQ(AHIStub_ViolationCount(), 1);
        EXPECT_NE(std::string(AHIStub_ViolationText(0)).find(c.text), std::string::npos) << AHIStub_ViolationText(0);
        AHI->AHI_UnloadSound(0, ctrl);
        AHI->AHI_FreeAudio(ctrl);
        // The clean-up must add nothing: after a breach the control and sound 0 are still valid
        // and can be released as usual.
        EXPECT_EQ(AHIStub_ViolationCount(), 1);
    }
}

TEST_F(AhiTest, UseAfterFreeAndDroppedInterface) {
    AHIAudioCtrl *ctrl = Alloc(1, 1);
    AHI->AHI_FreeAudio(ctrl);
    // Three calls on the freed control follow, and each counts separately. AHI_SetVol is checked
    // by the count alone; the other two also have to return AHIE_UNKNOWN.
    AHI->AHI_SetVol(0, 0, 0, ctrl, AHISF_IMM);
    EXPECT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END), AHIE_UNKNOWN);
    EXPECT_EQ(AHI->AHI_FreeAudio(ctrl), AHIE_UNKNOWN);
    ASSERT_EQ(AHIStub_ViolationCount(), 3);
    EXPECT_NE(std::string(AHIStub_ViolationText(0)).find("used after AHI_FreeAudio"), std::string::npos);
    // The refused AHIC_Play must not have marked anything as playing.
    EXPECT_EQ(AHIStub_Counters().playing, 0);

    // An engine that dropped its interface and still calls through it.
    AHIIFace *kept = AHI;
    IExec->DropInterface(AHI);
    EXPECT_EQ(kept->AHI_AllocAudio(AHIA_Channels, uintptr_t{1}, AHIA_Sounds, uintptr_t{1}, TAG_END), nullptr);
    ASSERT_EQ(AHIStub_ViolationCount(), 4);
    EXPECT_NE(std::string(AHIStub_ViolationText(3)).find("dropped interface"), std::string::npos);
    // TearDown drops whatever AHI points to, so it needs a live interface again; otherwise the one
    // dropped above would be dropped a second time.
    AHI = reinterpret_cast<AHIIFace *>(
        IExec->GetInterface(&request->ahir_Std.io_Device->dd_Library, "main", 1, nullptr));
}

// ---- Fault injection ----

TEST_F(AhiTest, EachInjectedFaultFailsItsStepOnce) {
    static const int8_t data[16] = {};
    AHIAudioCtrl *ctrl = Alloc(1, 1);
    ASSERT_NE(ctrl, nullptr);
    uint32 mix = 0;
    AHIStub_Fail(AHISTUB_FAIL_RATEQUERY, 1);
    EXPECT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_MixFreq_Query, reinterpret_cast<uintptr_t>(&mix), TAG_END),
              AHIE_UNKNOWN);
    // A failed query leaves the caller's variable as it was.
    EXPECT_EQ(mix, 0u);
    EXPECT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_MixFreq_Query, reinterpret_cast<uintptr_t>(&mix), TAG_END), AHIE_OK);

    AHIStub_Fail(AHISTUB_FAIL_LOADSOUND, 2);
    // The first load passes and the second, into the same sound number, fails. The unload that
    // follows draws no violation, so the failed reload left sound 0 loaded.
    EXPECT_EQ(Load(ctrl, 0, data, 16), AHIE_OK);
    EXPECT_EQ(Load(ctrl, 0, data, 16), AHIE_NOMEM);
    AHI->AHI_UnloadSound(0, ctrl);

    AHIStub_Fail(AHISTUB_FAIL_PLAY, 1);
    EXPECT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END), AHIE_UNKNOWN);
    EXPECT_EQ(AHIStub_Counters().playing, 0);
    // The stop fails on request even though the play before it failed too and nothing is running.
    AHIStub_Fail(AHISTUB_FAIL_STOP, 1);
    EXPECT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{0}, TAG_END), AHIE_UNKNOWN);
    AHI->AHI_FreeAudio(ctrl);

    AHIStub_Fail(AHISTUB_FAIL_ALLOCAUDIO, 1);
    EXPECT_EQ(Alloc(1, 1), nullptr);
    ctrl = Alloc(1, 1);
    EXPECT_NE(ctrl, nullptr);
    AHI->AHI_FreeAudio(ctrl);

    AHIStub_Fail(AHISTUB_FAIL_REQUESTER, 1);
    EXPECT_EQ(AHI->AHI_AllocAudioRequest(TAG_END), nullptr);

    Library *base = &request->ahir_Std.io_Device->dd_Library;
    // The fixture already holds an interface. This test gets another from the same device and has
    // to drop that one itself.
    AHIStub_Fail(AHISTUB_FAIL_INTERFACE, 1);
    EXPECT_EQ(IExec->GetInterface(base, "main", 1, nullptr), nullptr);
    Interface *again = IExec->GetInterface(base, "main", 1, nullptr);
    EXPECT_NE(again, nullptr);
    IExec->DropInterface(again);

    // The fixture's own request is in use for its open device, so the failing open needs a request
    // and port of its own.
    MsgPort *port2 = IExec->CreateMsgPort();
    auto *request2 = reinterpret_cast<AHIRequest *>(IExec->CreateIORequest(port2, sizeof(AHIRequest)));
    request2->ahir_Version = 4;
    AHIStub_Fail(AHISTUB_FAIL_OPEN, 1);
    EXPECT_EQ(IExec->OpenDevice(AHINAME, AHI_NO_UNIT, reinterpret_cast<IORequest *>(request2), 0), IOERR_OPENFAIL);
    // The same request can be used again after the failed open, without being made anew.
    EXPECT_EQ(IExec->OpenDevice(AHINAME, AHI_NO_UNIT, reinterpret_cast<IORequest *>(request2), 0), 0);
    IExec->CloseDevice(reinterpret_cast<IORequest *>(request2));
    IExec->DeleteIORequest(reinterpret_cast<IORequest *>(request2));
    IExec->DeleteMsgPort(port2);

    // No injected failure may leave a control or a sound behind.
    EXPECT_EQ(AHIStub_Counters().liveCtrls, 0);
    EXPECT_EQ(AHIStub_Counters().liveSounds, 0);
    ExpectNoViolations();
}

// ---- The mode requester ----

struct AnswerCase {
    // What the requester is to answer: whether a mode was chosen, the mode, its rate and the error
    // code left for IoErr.
    AHIStubRequesterAnswer answer;
    BOOL result;
    // Written as numbers in the table, which also pins the values of the two DOS constants: 103
    // and 232.
    int32 ioErr;
};

// Covers a chosen mode, a cancel and two errors. The last three all return FALSE, so a caller can
// tell a cancel from an error only by IoErr, which is 0 for the cancel.
TEST_F(AhiTest, RequesterAnswersAsTheTestSets) {
    const AnswerCase cases[] = {
        {{1, 0x00020004u, 22050, 0}, TRUE, 0},
        {{0, 0, 0, 0}, FALSE, 0},
        {{0, 0, 0, ERROR_NO_FREE_STORE}, FALSE, 103},
        {{0, 0, 0, ERROR_NO_MORE_ENTRIES}, FALSE, 232},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.ioErr);
        AHIStub_SetRequesterAnswer(&c.answer);
        // A value none of the rows expects. Without it, a call that forgot to set IoErr could pass
        // the rows that expect 0.
        IDOS->SetIoErr(-1);
        AHIAudioModeRequester *req = AHI->AHI_AllocAudioRequest(
            AHIR_PubScreenName, uintptr_t{0}, AHIR_InitialLeftEdge, uintptr_t{50}, AHIR_InitialTopEdge, uintptr_t{400},
            AHIR_InitialHeight, uintptr_t{400}, AHIR_TitleText,
            reinterpret_cast<uintptr_t>("Please select AHI audio driver and mixing rate"), AHIR_DoMixFreq, uintptr_t{1},
            TAG_END);
        ASSERT_NE(req, nullptr);
        // The window position from the tags is already in the requester before it is shown.
        EXPECT_EQ(req->ahiam_TopEdge, 400);
        TagItem filter[] = {{AHIDB_Realtime, 1}, {TAG_END, 0}};
        EXPECT_EQ(AHI->AHI_AudioRequest(req, AHIR_FilterTags, reinterpret_cast<uintptr_t>(filter), TAG_END), c.result);
        EXPECT_EQ(IDOS->IoErr(), c.ioErr);
        // The mode and rate are compared only when one was chosen.
        if (c.result) {
            EXPECT_EQ(req->ahiam_AudioID, c.answer.mode);
            EXPECT_EQ(req->ahiam_MixFreq, c.answer.rate);
        }
        AHI->AHI_FreeAudioRequest(req);
    }
    EXPECT_EQ(AHIStub_Counters().liveRequesters, 0);
    // The stub is not reset between rows, so the log holds all four calls and index 0 is the first
    // row's. String tags are logged with their text in quotes rather than as an address.
    EXPECT_EQ(Calls(AHISTUB_ALLOCAUDIOREQUEST)[0],
              "AHI_AllocAudioRequest 1 0x800000ca=0 0x800000f0=50 0x800000f1=400 0x800000f3=400 "
              "0x800000de=\"Please select AHI audio driver and mixing rate\" 0x80000104=1");
    // Index 2 is the third row, hence the 103. The filter's tag list is written out inside braces,
    // so its contents are compared and not its address.
    EXPECT_EQ(Calls(AHISTUB_AUDIOREQUEST)[2], "AHI_AudioRequest 0 0 0 103 0x8000010e={0x8000007d=1}");
    ExpectNoViolations();
}

}  // namespace
}  // namespace ahi_test
