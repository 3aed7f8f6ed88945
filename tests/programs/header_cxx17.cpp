// A C++17 program sees the same record and calls as a C one, with C linkage.
#include <vantel.h>

#include <type_traits>

static_assert(std::is_standard_layout<ESContext>::value, "the record is shared with C code");
static_assert(std::is_same<decltype(&esInitContextRecord), void (*)(ESContext *)>::value,
              "C linkage keeps the C signature");

int main() {
    ESContext context{};
    esInitContextRecord(&context);
    return context.width;
}
