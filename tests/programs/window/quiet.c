/* A program that only says that its main ran: the stand-ins' start-up runs before it. */
#include <stdio.h>

int main(void) {
    puts("main ran");
    return 0;
}
