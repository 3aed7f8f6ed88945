/* A plain C11 program against <vantel.h>: the record's layout is the header's, the library's words
 * link, and ogles2.library opens through Exec and draws through IOGLES2 by <GLES2/gl2.h> names. */
#include <stddef.h>
#include <stdio.h>
#include <vantel.h>

int main(void) {
    ESContext context = {0};
    if (offsetof(ESContext, width) != 12 || offsetof(ESContext, viewportCallback) != (sizeof(void *) == 4 ? 44u : 48u)) {
        puts("ESContext layout differs from the header's words");
        return 1;
    }
    if (vantel_debug != 0 || glu_debug != 0 || quitEgl != 0 || ogles2_new_enough != 1) {
        puts("library words do not start as documented");
        return 1;
    }
    context.width = 64;
    printf("record %d bytes, width %d\n", (int)sizeof context, (int)context.width);
    return 0;
}
