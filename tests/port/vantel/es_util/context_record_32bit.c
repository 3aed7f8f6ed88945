/* On the 32-bit system the ES context record is 42 words of 4 bytes: word n at byte 4 * (n - 1). */
#include <stddef.h>
#include <vantel.h>

/* Each use turns into a compile-time check, so building this unit for the 32-bit target is the
   whole test and nothing runs. WORD(width, 4), for example, demands offset 4 * 3 = 12, and a
   mismatch stops the build with the field and word number. */
#define WORD(field, n) _Static_assert(offsetof(ESContext, field) == 4 * ((n) - 1), #field " is word " #n)

_Static_assert(sizeof(void *) == 4, "compiled for the 32-bit system");
/* 42 words of 4 bytes make 168, so nothing may follow spareWord11. */
_Static_assert(sizeof(ESContext) == 168, "168 bytes");
WORD(spareWord1, 1);
WORD(spareWord2, 2);
WORD(scratch, 3);
WORD(width, 4);
WORD(height, 5);
WORD(spareWord3, 6);
/* Words 7 to 10 have no check of their own; this one fixes their combined size. */
WORD(spareWord8, 11);
WORD(viewportCallback, 12);
WORD(frameCallback, 13);
WORD(spareCallback1, 14);
WORD(keyCallback, 15);
WORD(spareCallback2, 16);
WORD(updateCallback, 17);
WORD(spareCallback3, 18);
WORD(joystickCallback, 19);
WORD(spareCallback4, 20);
WORD(spareCallback5, 21);
WORD(mouseCallback, 22);
WORD(mouseCallback2, 23);
WORD(spareWord9, 24);
WORD(gluReshapeCallback, 25);
WORD(gluFrameCallback, 26);
WORD(gluKeyboardCallback, 27);
WORD(gluKeyboardUpCallback, 28);
WORD(gluKeyCallback2, 29);
WORD(gluKeyCallback3, 30);
WORD(gluMouseCallback, 31);
WORD(gluSpareCallback, 32);
WORD(gluMotionCallback, 33);
WORD(gluPassiveMotionCallback, 34);
WORD(gluDrawCallback, 35);
WORD(gluJoystickCallback, 36);
WORD(spareWord10, 37);
WORD(gluWindowStatus, 38);
WORD(gluVisibilityCallback, 39);
WORD(gluEntryCallback, 40);
WORD(gluCloseCallback, 41);
WORD(spareWord11, 42);
