/* Exec's signal calls for C programs on the host, in the plain form AmigaOS's inline macros give
 * them (Wait(mask) for IExec->Wait(mask)). Ctrl-C in the terminal arrives as SIGBREAKF_CTRL_C to
 * the task that waits for it, as a shell's break does. */
#ifndef AMIGA_SIGNALS_H
#define AMIGA_SIGNALS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef SIGBREAKF_CTRL_C
#define SIGBREAKF_CTRL_C (1u << 12)
#endif

/* Waits until one of the signals arrives; returns those that did and clears them. */
uint32_t Wait(uint32_t signalSet);
/* Sets the signals in signalSet to newSignals; returns the signals as they were. */
uint32_t SetSignal(uint32_t newSignals, uint32_t signalSet);

#ifdef __cplusplus
}
#endif

#endif /* AMIGA_SIGNALS_H */
