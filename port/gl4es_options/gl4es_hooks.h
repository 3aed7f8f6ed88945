// What gl4es, as changed for this port, calls of the option layer: the port's steps near the start
// of its constructor, the push as the constructor's last step, the clean-up as the destructor's
// last step, and the logging switch that gl4es's log print tests.
#pragma once

#include <cstdint>

extern "C" {

// Start-up logging switch, 0 at program start: gl4es prints a message of its start-up or shutdown
// only while it is set (and gl4es's quiet setting is 0). Set by gl4es_port_startup when the
// option LIBGL_NOBANNER holds 0; cleared by the push and by every clean-up.
extern int32_t gl4es_banner;

// The port's steps right after gl4es has set its defaults and before it reads its LIBGL_
// variables: the arming call of initialyzeENV_gl4es (which creates a missing configuration file
// and sets the variables of its defaults), the logging switch, and the removal of the shader
// archive "PROGDIR:.gl4es.psa" when the option LIBGL_NOPSA holds 1.
void gl4es_port_startup(void);

// First call of a pair: load the options and arm; second call: push every gl4es option into its
// value file, its LIBGL_ variable and gl4es's settings record. gl4es's constructor makes the
// pushing call its last step.
void initialyzeENV_gl4es(void);
// Rewrites the value files from the configuration file and removes the variables this run set.
// The last step of gl4es's destructor; the OpenGL ES 2 loader's failure paths call it too.
void shutdownENV_gl4es(void);

}  // extern "C"
