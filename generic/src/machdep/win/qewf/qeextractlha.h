// qeextractlha.h: the LHA archives worlds name (Dazu_WorldInfo's archive, the
// Info keyword "Archive"): fetched through the current world's URL cache,
// extracted by the LHA library (unlha.h) into a folder of their own under the
// installation's "tmp/" ("tmp/0/", "tmp/1/", ...; a number another process
// holds is skipped), and every member entered in the cache under its name, so
// that the world's later URLs find the extracted files. Registered in the
// LHA seam (lhaseam.h) at start-up.
//
// Failures are told on the log's error line (qeLogMessage), warnings being
// off in a running browser: an archive that does not extract takes the
// world's textures and inlines with it, and the user is to know why.
//
// A member named absolutely or with ".." is refused with a warning and the
// rest are extracted; the bytes written are held to the gzip cap
// (decompress.h). A failed extraction leaves nothing: its members and the
// folders made for them are deleted.
#pragma once

struct QeUrlHash;

// Extracts the archive url names against base (null: the world's own entry):
// 0 on success, -1 on failure (logged).
int qeExtractLhaArchive(const char *url, QeUrlHash *base);
// Runs `command "archive" "folder"` through the library: its result.
int qeExtractLhaCommand(const char *archive, const char *command, const char *folder);
// Logs the library result's message; codes without one log nothing. 1 when
// it logged.
int qeExtractLhaMessage(int code);
// Installs qeExtractLhaArchive in the LHA seam (where qeExtractLha reaches it).
void qeRegisterExtractLha();
// Test hook: the next archive goes to folder 0 again (numbers taken are still skipped).
void qeExtractLhaRestartFolders();
