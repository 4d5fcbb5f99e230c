// Compiled by the layering tests with PROBE_HEADER naming one header, against one library: the
// header must be out of that library's reach, or (for the control case) within it.
#include PROBE_HEADER
