// Our description of the published CLAP plug-in ABI, limited to what our host uses:
// entry, plug-in factory, plug-in, host, process with audio buffers and event lists,
// streams, and the extensions audio-ports, state, latency, gui, log, thread-check and
// params (host side). Names, layouts and ids follow the ABI so that plug-ins built
// with any conforming header load unchanged. Declarations only; no threading rules
// beyond those stated per header.
#pragma once

#include "audio-buffer.h"
#include "entry.h"
#include "events.h"
#include "ext/audio-ports.h"
#include "ext/gui.h"
#include "ext/latency.h"
#include "ext/log.h"
#include "ext/params.h"
#include "ext/state.h"
#include "ext/thread-check.h"
#include "factory/plugin-factory.h"
#include "host.h"
#include "id.h"
#include "plugin-features.h"
#include "plugin.h"
#include "process.h"
#include "stream.h"
#include "string-sizes.h"
#include "version.h"

#include "abi-checks.h"
