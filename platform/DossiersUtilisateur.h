// The user's own folders, where an installed program keeps what it may not
// write beside itself: the desktop's conventions on each system.
#pragma once

#include <QString>

// Configuration: %APPDATA%\zelor on Windows; $XDG_CONFIG_HOME/zelor
// elsewhere (~/.config/zelor by default). Empty when the system gives no
// user folder (no HOME): the caller then keeps its own place.
QString DossierConfigurationUtilisateur();

// Trace and log: %LOCALAPPDATA%\zelor on Windows; $XDG_STATE_HOME/zelor
// elsewhere (~/.local/state/zelor by default). Empty as above.
QString DossierEtatUtilisateur();
