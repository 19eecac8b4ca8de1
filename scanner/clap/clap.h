// Our description of the published CLAP plug-in ABI, limited to what our host uses:
// entry, plug-in factory, plug-in, host, process with audio buffers and event lists,
// streams, and the extensions audio-ports, state, latency, gui, log, thread-check and
// params (host side). Names, layouts and ids follow the ABI so that plug-ins built
// with any conforming header load unchanged. Declarations only; no threading rules
// beyond those stated per header.
#pragma once

#include "version.h"
#include "string-sizes.h"
#include "id.h"
#include "entry.h"
#include "factory/plugin-factory.h"
#include "plugin.h"
#include "plugin-features.h"
#include "host.h"
#include "process.h"
#include "audio-buffer.h"
#include "events.h"
#include "stream.h"
#include "ext/audio-ports.h"
#include "ext/state.h"
#include "ext/latency.h"
#include "ext/gui.h"
#include "ext/log.h"
#include "ext/thread-check.h"
#include "ext/params.h"

#include "abi-checks.h"
