// IPv4-only name resolution for the engine (and, in the executable, for libcurl's resolver
// threads): getaddrinfo, freeaddrinfo and getnameinfo over the C library's host look-up.
//
// Host build: these replace the C library's functions of the same names, so this file is linked
// only into the executable and into the test that compares it with the C library's versions. The
// records are the host's (struct addrinfo with pointer-wide fields, a sockaddr_in without sin_len).

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A numeric service is the port; no service is port 0; a service name cannot be looked up.
bool ParseService(const char *service, uint16_t *port) {
    *port = 0;
    if (!service || !service[0]) {
        return true;
    }
    unsigned long value = 0;
    for (const char *p = service; *p; p++) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(*p - '0');
        if (value > 65535) {
            return false;
        }
    }
    *port = static_cast<uint16_t>(value);
    return true;
}

// gethostbyname is not reentrant and libcurl resolves on several threads at once.
bool LookUpIPv4(const char *node, unsigned char address[4]) {
    size_t size = 1024;
    char *buffer = nullptr;
    for (;;) {
        char *grown = static_cast<char *>(realloc(buffer, size));
        if (!grown) {
            free(buffer);
            return false;
        }
        buffer = grown;
        struct hostent entry;
        struct hostent *result = nullptr;
        int hostError = 0;
        int code = gethostbyname_r(node, &entry, buffer, size, &result, &hostError);
        if (code == ERANGE && size < 65536) {
            size *= 2;
            continue;
        }
        bool found = code == 0 && result && result->h_addrtype == AF_INET && result->h_length == 4 &&
                     result->h_addr_list && result->h_addr_list[0];
        if (found) {
            memcpy(address, result->h_addr_list[0], 4);
        }
        free(buffer);
        return found;
    }
}

}  // namespace

extern "C" {

int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                struct addrinfo **res) {
    if (!res) {
        return 1;
    }
    *res = nullptr;
    if (!node) {
        return 1;
    }
    if (hints && hints->ai_family != AF_UNSPEC && hints->ai_family != AF_INET) {
        return 1;
    }
    uint16_t port = 0;
    if (!ParseService(service, &port)) {
        return 1;
    }
    unsigned char address[4];
    if (!LookUpIPv4(node, address)) {
        return 1;
    }
    struct addrinfo *info = static_cast<struct addrinfo *>(calloc(1, sizeof(struct addrinfo)));
    if (!info) {
        return 1;
    }
    struct sockaddr_in *socketAddress = static_cast<struct sockaddr_in *>(calloc(1, sizeof(struct sockaddr_in)));
    if (!socketAddress) {
        free(info);
        return 1;
    }
    socketAddress->sin_family = AF_INET;
    socketAddress->sin_port = htons(port);
    memcpy(&socketAddress->sin_addr, address, 4);

    info->ai_family = AF_INET;
    if (hints) {
        info->ai_socktype = hints->ai_socktype;
        info->ai_protocol = hints->ai_protocol;
        if (!info->ai_protocol && info->ai_socktype == SOCK_STREAM) {
            info->ai_protocol = IPPROTO_TCP;
        } else if (!info->ai_protocol && info->ai_socktype == SOCK_DGRAM) {
            info->ai_protocol = IPPROTO_UDP;
        }
    }
    info->ai_addrlen = sizeof(struct sockaddr_in);
    info->ai_addr = reinterpret_cast<struct sockaddr *>(socketAddress);
    *res = info;
    return 0;
}

void freeaddrinfo(struct addrinfo *info) noexcept {
    if (!info) {
        return;
    }
    free(info->ai_addr);
    free(info);
}

int getnameinfo(const struct sockaddr *address, socklen_t addressLength, char *host, socklen_t hostLength,
                char *, socklen_t, int) {
    if (!host || hostLength == 0) {
        return 0;
    }
    if (!address || addressLength < sizeof(struct sockaddr_in) || address->sa_family != AF_INET) {
        return -2;
    }
    const struct sockaddr_in *ipv4 = reinterpret_cast<const struct sockaddr_in *>(address);
    char text[32];
    // The dotted form, written into our own buffer: safe on several threads, unlike inet_ntoa's.
    if (!inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof(text))) {
        return -2;
    }
    size_t length = strlen(text);
    if (length > 31 || length + 1 > hostLength) {
        return -2;
    }
    memcpy(host, text, length + 1);
    return 0;
}

}  // extern "C"
