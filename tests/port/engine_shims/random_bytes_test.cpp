// Random bytes come from the platform's entropy source and report when it fails.

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "port/engine_shims/engine_shims.h"
#include "tests/common/child_process.h"

namespace {

// Each buffer gets eight spare bytes beyond the length, filled with 0xAA, so a write past the end
// shows up as a changed byte.
TEST(RandomBytes, FillsEveryRequestedByte) {
    for (int length : {1, 4, 16, 2048, 100000}) {
        std::vector<uint8_t> a(static_cast<size_t>(length) + 8, 0xAA), b(a);
        ASSERT_EQ(Sys_FillRandomBytes(a.data(), length), qtrue) << length;
        ASSERT_EQ(Sys_FillRandomBytes(b.data(), length), qtrue) << length;
        for (size_t i = static_cast<size_t>(length); i < a.size(); i++) {
            EXPECT_EQ(a[i], 0xAA) << "written past the length " << length;
        }
        // Two short fills can agree by chance, one byte in 1 of 256 runs, so only lengths from 16
        // up must differ.
        if (length >= 16) {
            EXPECT_NE(a, b) << length;
        }
    }
}

// A length of zero or less counts as success. Converted to size_t, -1 would become a huge count,
// so the sign has to be dealt with before any such conversion.
TEST(RandomBytes, NothingRequestedIsNothingWritten) {
    for (int length : {0, -1, -4096}) {
        uint8_t buffer[4] = {1, 2, 3, 4};
        EXPECT_EQ(Sys_FillRandomBytes(buffer, length), qtrue) << length;
        EXPECT_EQ(buffer[0], 1);
        EXPECT_EQ(buffer[3], 4);
    }
}

// A seccomp filter cannot be removed once installed, so it goes into a child process and the later
// tests keep a working getrandom.
TEST(RandomBytes, AFailingSourceGivesFalse) {
    // The filter loads the system call number and compares it. On a match it falls through to the
    // EIO result, otherwise it skips one instruction to the allow result.
    auto result = velkarn_test::RunInChild([] {
        // The child's getrandom fails as a broken entropy source would.
        struct sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog program = {static_cast<unsigned short>(sizeof(filter) / sizeof(filter[0])), filter};
        // Without extra privileges the kernel accepts a filter only after no_new_privs is set,
        // hence this order. Exit code 2 tells a failed setup from a wrong answer, which is 1.
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            return 2;
        }
        uint8_t buffer[4];
        return Sys_FillRandomBytes(buffer, sizeof(buffer)) == qfalse ? 0 : 1;
    });
    EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
