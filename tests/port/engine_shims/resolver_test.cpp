// The IPv4 resolver against the C library's own functions, reached through dlopen so that both
// live in this binary without meeting.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// The C library answers AF_INET look-ups with 4-byte addresses only, so a host entry of another
// length comes from here: names under ".length-N.test" resolve to an AF_INET entry of N bytes
// (10.0.0.1 and zeros after it); every other name goes to the C library.
namespace {

// Signature of the C library's gethostbyname_r, needed to call the pointer that dlsym returns.
typedef int (*gethostbyname_r_t)(const char *, struct hostent *, char *, size_t, struct hostent **, int *);

// True only when the name carries a number from 0 to 32, the size of the address array in the fake
// entry. For "host.length-5.test" it stores 5. A number outside the range gives false, and the
// name then goes to the C library like an ordinary one.
bool FakeLength(const char *name, int *length) {
    const char *suffix = strstr(name, ".length-");
    return suffix && sscanf(suffix, ".length-%d.test", length) == 1 && *length >= 0 && *length <= 32;
}

}  // namespace

// Defined in the test program itself, this function is found ahead of the C library's one of the
// same name. It keeps the reentrant contract: the address and both lists live in the caller's
// buffer, so no state is shared between threads.
extern "C" int gethostbyname_r(const char *name, struct hostent *entry, char *buffer, size_t size,
                               struct hostent **result, int *hostError) {
    int length = 0;
    if (!FakeLength(name, &length)) {
        // RTLD_NEXT searches after this program, so it finds the C library's function; a plain
        // look-up would find this one again and recurse without end. The static is initialised
        // once, even when several threads arrive together.
        static gethostbyname_r_t real = reinterpret_cast<gethostbyname_r_t>(dlsym(RTLD_NEXT, "gethostbyname_r"));
        return real(name, entry, buffer, size, result, hostError);
    }
    // The fake entry's storage inside the caller's buffer. list[0] points to the address, and
    // list[1] stays null to end the address list.
    struct Layout {
        char *list[2];
        unsigned char address[32];
    };
    // ERANGE is the call's way of saying that the buffer is too small, which lets a caller try
    // again with a larger one.
    if (size < sizeof(Layout)) {
        *result = nullptr;
        return ERANGE;
    }
    Layout *layout = reinterpret_cast<Layout *>(buffer);
    memset(layout, 0, sizeof(Layout));
    const unsigned char first[4] = {10, 0, 0, 1};
    memcpy(layout->address, first, 4);
    layout->list[0] = reinterpret_cast<char *>(layout->address);
    memset(entry, 0, sizeof(*entry));
    // The entry points at the caller's own string, so h_name is valid only as long as that string
    // is.
    entry->h_name = const_cast<char *>(name);
    // Pointing at the null second slot makes an empty alias list without further storage.
    entry->h_aliases = layout->list + 1;
    entry->h_addrtype = AF_INET;
    // Only the stated length changes from name to name. The family stays AF_INET, so a resolver
    // has to look at h_length to notice an odd entry.
    entry->h_length = length;
    entry->h_addr_list = layout->list;
    *result = entry;
    *hostError = 0;
    return 0;
}

namespace {

typedef int (*getaddrinfo_t)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
typedef void (*freeaddrinfo_t)(struct addrinfo *);
typedef int (*getnameinfo_t)(const struct sockaddr *, socklen_t, char *, socklen_t, char *, socklen_t, int);

// The C library's own versions of the functions under test. The pointers stay null if the library
// or a symbol cannot be found.
struct Libc {
    getaddrinfo_t getaddrinfo;
    freeaddrinfo_t freeaddrinfo;
    getnameinfo_t getnameinfo;
};

// The look-up runs once, on the first call. The handle is never closed, so the pointers stay valid
// for the rest of the run.
const Libc &C() {
    static Libc libc = [] {
        // Symbols are asked for through this handle and not the global scope, where this binary's
        // own getaddrinfo would come first.
        void *handle = dlopen("libc.so.6", RTLD_NOW | RTLD_LOCAL);
        Libc l = {};
        if (handle) {
            l.getaddrinfo = reinterpret_cast<getaddrinfo_t>(dlsym(handle, "getaddrinfo"));
            l.freeaddrinfo = reinterpret_cast<freeaddrinfo_t>(dlsym(handle, "freeaddrinfo"));
            l.getnameinfo = reinterpret_cast<getnameinfo_t>(dlsym(handle, "getnameinfo"));
        }
        return l;
    }();
    return libc;
}

// Were these addresses equal, the comparisons in the other tests would hold the C library against
// itself and prove nothing.
TEST(Resolver, ReachesTheCLibrarysOwnFunctionsSeparately) {
    ASSERT_NE(C().getaddrinfo, nullptr);
    EXPECT_NE(reinterpret_cast<void *>(C().getaddrinfo), reinterpret_cast<void *>(&getaddrinfo));
    EXPECT_NE(reinterpret_cast<void *>(C().getnameinfo), reinterpret_cast<void *>(&getnameinfo));
}

// Each case goes through both resolvers with the same hints, and the results are compared field by
// field. The ports include both ends of the range, 0 and 65535, and one case has no service at
// all.
TEST(Resolver, NumericAndLocalNamesResolveAsTheCLibraryResolvesThem) {
    const struct {
        const char *node;
        const char *service;
        int socktype;
        int protocol;
    } cases[] = {
        {"127.0.0.1", "27960", SOCK_DGRAM, IPPROTO_UDP},
        {"localhost", "443", SOCK_STREAM, IPPROTO_TCP},
        {"10.20.30.40", nullptr, SOCK_STREAM, 0},
        {"localhost", "0", SOCK_DGRAM, 0},
        {"192.168.0.255", "65535", SOCK_STREAM, IPPROTO_TCP},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.node << " " << (c.service ? c.service : "(none)"));
        struct addrinfo hints = {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = c.socktype;
        hints.ai_protocol = c.protocol;
        struct addrinfo *ours = reinterpret_cast<struct addrinfo *>(1);
        struct addrinfo *theirs = nullptr;
        ASSERT_EQ(getaddrinfo(c.node, c.service, &hints, &ours), 0);
        ASSERT_EQ(C().getaddrinfo(c.node, c.service, &hints, &theirs), 0);
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(ours->ai_family, theirs->ai_family);
        EXPECT_EQ(ours->ai_socktype, theirs->ai_socktype);
        EXPECT_EQ(ours->ai_protocol, theirs->ai_protocol);
        EXPECT_EQ(ours->ai_addrlen, theirs->ai_addrlen);
        // The size is settled before the addresses are read as sockaddr_in below.
        ASSERT_EQ(ours->ai_addrlen, sizeof(struct sockaddr_in));
        const sockaddr_in *a = reinterpret_cast<const sockaddr_in *>(ours->ai_addr);
        const sockaddr_in *b = reinterpret_cast<const sockaddr_in *>(theirs->ai_addr);
        EXPECT_EQ(a->sin_family, b->sin_family);
        EXPECT_EQ(a->sin_port, b->sin_port);
        EXPECT_EQ(a->sin_addr.s_addr, b->sin_addr.s_addr);
        // With a socket type in the hints one entry is expected, and no canonical name because the
        // hints do not ask for one.
        EXPECT_EQ(ours->ai_next, nullptr);
        EXPECT_EQ(ours->ai_canonname, nullptr);
        // Each list goes back to the implementation that allocated it, since the two need not lay
        // out or allocate their entries alike.
        freeaddrinfo(ours);
        C().freeaddrinfo(theirs);
    }
}

// The refused inputs are a missing node, IPv6 hints, a service given by name, ports just outside
// either end of 0 to 65535, and an IPv6 address. All of them return 1.
TEST(Resolver, FailuresLeaveNoResult) {
    struct addrinfo inet6 = {};
    inet6.ai_family = AF_INET6;
    struct addrinfo stream = {};
    stream.ai_family = AF_UNSPEC;
    const struct {
        const char *node;
        const char *service;
        const struct addrinfo *hints;
    } cases[] = {
        {nullptr, "80", nullptr},      {"127.0.0.1", nullptr, &inet6}, {"127.0.0.1", "http", &stream},
        {"127.0.0.1", "65536", nullptr}, {"127.0.0.1", "-1", nullptr},  {"::1", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // Starting from a non-null value proves that a failure stores null; had it started null,
        // an untouched pointer would pass as well.
        struct addrinfo *result = reinterpret_cast<struct addrinfo *>(1);
        EXPECT_EQ(getaddrinfo(c.node, c.service, c.hints, &result), 1) << (c.node ? c.node : "(null)");
        EXPECT_EQ(result, nullptr);
    }
    // Freeing null must do nothing; reaching the end of the test is the check.
    freeaddrinfo(nullptr);
}

// The 4-byte entry goes first and must succeed. That shows the fake host entries reach the
// resolver, so the refusals after it come from the length alone.
TEST(Resolver, RefusesAnIPv4EntryWhoseAddressIsNotFourBytes) {
    struct addrinfo *result = nullptr;
    ASSERT_EQ(getaddrinfo("host.length-4.test", nullptr, nullptr, &result), 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(reinterpret_cast<const sockaddr_in *>(result->ai_addr)->sin_addr.s_addr, htonl(0x0a000001));
    freeaddrinfo(result);

    // The lengths cover an empty address, one byte too few, one too many, and 16, the size of an
    // IPv6 address.
    for (const char *node : {"host.length-0.test", "host.length-3.test", "host.length-5.test", "host.length-16.test"}) {
        result = reinterpret_cast<struct addrinfo *>(1);
        EXPECT_EQ(getaddrinfo(node, "80", nullptr, &result), 1) << node;
        EXPECT_EQ(result, nullptr) << node;
    }
}

// This binary's getnameinfo gives numeric text with no flags set, while the C library needs
// NI_NUMERICHOST to keep it from looking up a host name.
TEST(Resolver, AddressToTextMatchesTheCLibrarysNumericForm) {
    for (const char *text : {"127.0.0.1", "10.1.2.3", "255.255.255.255", "0.0.0.0"}) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, text, &address.sin_addr);
        char ours[64] = "", theirs[64] = "";
        const sockaddr *sa = reinterpret_cast<const sockaddr *>(&address);
        ASSERT_EQ(getnameinfo(sa, sizeof(address), ours, sizeof(ours), nullptr, 0, 0), 0);
        ASSERT_EQ(C().getnameinfo(sa, sizeof(address), theirs, sizeof(theirs), nullptr, 0, NI_NUMERICHOST), 0);
        EXPECT_STREQ(ours, theirs);

        // Room for the text but not its NUL: refused, the buffer untouched.
        size_t length = strlen(text);
        char exact[64];
        memset(exact, 'x', sizeof(exact));
        EXPECT_EQ(getnameinfo(sa, sizeof(address), exact, static_cast<socklen_t>(length), nullptr, 0, 0), -2);
        EXPECT_EQ(exact[0], 'x');
        EXPECT_EQ(getnameinfo(sa, sizeof(address), exact, static_cast<socklen_t>(length + 1), nullptr, 0, 0), 0);
        EXPECT_STREQ(exact, text);
    }
}

// Every refusal returns -2 and leaves the host buffer as it was, which one comparison after all
// the bad calls confirms.
TEST(Resolver, AddressToTextRefusesWhatIsNotAnIPv4Address) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    const sockaddr *sa = reinterpret_cast<const sockaddr *>(&address);
    char host[64] = "untouched";
    // One byte short of a sockaddr_in is too short even though the family field is readable and
    // correct.
    EXPECT_EQ(getnameinfo(sa, sizeof(address) - 1, host, sizeof(host), nullptr, 0, 0), -2);
    EXPECT_EQ(getnameinfo(nullptr, sizeof(address), host, sizeof(host), nullptr, 0, 0), -2);
    EXPECT_EQ(getnameinfo(sa, 0, host, sizeof(host), nullptr, 0, 0), -2);
    // A sockaddr_in6 is longer than a sockaddr_in and so passes a minimum length check; the family
    // has to be what refuses it.
    sockaddr_in6 v6 = {};
    v6.sin6_family = AF_INET6;
    EXPECT_EQ(getnameinfo(reinterpret_cast<const sockaddr *>(&v6), sizeof(v6), host, sizeof(host), nullptr, 0, 0), -2);
    EXPECT_STREQ(host, "untouched");
    // Without a host buffer there is nothing to do, whatever the address.
    EXPECT_EQ(getnameinfo(nullptr, 0, nullptr, 16, nullptr, 0, 0), 0);
    // A host buffer of size zero counts as no buffer, so the null address is not an error here
    // either.
    EXPECT_EQ(getnameinfo(nullptr, 0, host, 0, nullptr, 0, 0), 0);
}

// Each thread counts into its own element of a vector that is sized beforehand and never grows, so
// the counters need no lock.
TEST(Resolver, SafeOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; i++) {
                struct addrinfo hints = {};
                hints.ai_family = AF_INET;
                hints.ai_socktype = SOCK_STREAM;
                struct addrinfo *result = nullptr;
                const char *node = (i + t) % 2 ? "localhost" : "127.0.0.2";
                if (getaddrinfo(node, "80", &hints, &result) != 0) {
                    failures[static_cast<size_t>(t)]++;
                    // There is no result to read or free after a failure.
                    continue;
                }
                const sockaddr_in *a = reinterpret_cast<const sockaddr_in *>(result->ai_addr);
                uint32_t expected = (i + t) % 2 ? htonl(0x7f000001) : htonl(0x7f000002);
                if (a->sin_addr.s_addr != expected || a->sin_port != htons(80)) {
                    failures[static_cast<size_t>(t)]++;
                }
                freeaddrinfo(result);
            }
        });
    }
    // Joining comes before the counters are read, so every write to them is complete and visible.
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (int f : failures) {
        EXPECT_EQ(f, 0);
    }
}

}  // namespace
