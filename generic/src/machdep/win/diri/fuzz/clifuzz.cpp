// clifuzz.cpp: the fuzz entry of the shared-world client: the bytes are what
// a hostile server sends once the client has logged in, read by the socket
// procedure from a socket and handed to the message handlers of a running
// world, as on the task thread: shared objects built from files and removed,
// avatars moved, chat, application messages, control codes, redirects. The
// text from the first "#VRML" on is the file "a.wrl" beside the world, which
// the server may name; a file beside the world's folder ("secret.wrl") is
// the user's, which it may name too but must never have opened. The world's
// objects are held locked while the handlers run, as by the task thread: a
// handler that takes that lock again hangs, which is a finding too (a time
// out). Anything read outside what the client owns is the sanitizers'
// finding; a broken promise traps.
#include "codec.h"
#include "fuzzcheck.h"
#include "frontend_fake.h"
#include "instance.h"
#include "pfclass.h"
#include "pfstandin.h"
#include "qediri.h"
#include "qediriupcall.h"
#include "qelocal.h"
#include "qealloc.h"
#include "qeobj.h"
#include "qesock.h"
#include "qesync.h"
#include "ring.h"
#include "urlhash.h"
#include "wwwanchor.h"
#include "world.h"

#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

enum { MAX_PASSES = 256 }; // socket procedure calls per input

// The folders and the user's file, made once in the temporary folder and
// removed with all the inputs left in them when the process ends (a fuzz
// run, or the replay of the seeds in the unit tests).
struct Folders {
    std::string root; // holds site/ and the user's secret.wrl
    std::string site; // the world's folder
    std::string secret;
    Folders() {
        const char *tmp = std::getenv("TMPDIR");
        root = std::string(tmp && *tmp ? tmp : "/tmp") + "/qe_clifuzz_XXXXXX";
        qeFuzzRequire(mkdtemp(root.data()) != nullptr);
        site = root + "/site";
        secret = root + "/secret.wrl";
        qeFuzzRequire(mkdir(site.c_str(), 0700) == 0);
        const char *box = "#VRML V2.0 utf8\nShape { geometry Box { } }\n";
        qeFuzzRequire(
            qeFuzzWriteFile(secret, reinterpret_cast<const uint8_t *>(box), std::strlen(box)));
        qeFuzzRequire(qeFuzzWriteFile(site + "/person.wrl", reinterpret_cast<const uint8_t *>(box),
                                      std::strlen(box)));
    }
    ~Folders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Folders(const Folders &) = delete;
    Folders &operator=(const Folders &) = delete;
};

// What every input shares: the reader's node classes, the handlers and the
// socket library.
const Folders &setUp() {
    static const Folders folders = [] {
        qePFregisterStandInClasses();
        qeRegisterWWWRecords();
        diriRegisterUpcalls();
        qeFuzzRequire(qeLoadWinsock() == 0 && qeWinsockLoaded());
        return Folders();
    }();
    return folders;
}

// A running world in the site folder, current through its instance, with the
// user's person, naming a shared-world server and connected to it over
// socket.
struct Client {
    FakeFrontEnd fe;
    QeInstance inst{};
    QeWorld *world = nullptr;

    Client(const std::string &site, int socket) {
        fe.instance = &inst;
        fe.frame = reinterpret_cast<QeHwnd>(0x1);
        const std::string file = site + "/world.wrl";
        const std::string url = qePathToFileUrl(file.c_str());
        world = qeNewWorld(url.c_str());
        qeFuzzRequire(world != nullptr);
        world->instance = &inst;
        world->ownUrlHash =
            qeNewUrlHashEntry(world->urlHash, url.c_str(), file.c_str(), 4, QE_URL_NO_BASE);
        world->dazuWorldInfo.tzDranel = qeStrdup("127.0.0.1:7100");
        QeObj *person = nullptr;
        qeFuzzRequire(qeNewQeObj(world, &person, 1) == 0);
        qeAddTopObject(person, nullptr);
        world->personRoot = person;
        inst.currentWorld = world;
        inst.objectSemaphore = qeNewSemaphore(1, 1);
        diriInitBuffer(&inst.diriBuffer);
        inst.diriSocket = socket;
        inst.diriState = QE_DIRI_CONNECTED;
    }
    ~Client() {
        qeDIRILeave(&inst, world);
        qeDeleteWorld(world);
        qeDeleteSemaphore(inst.objectSemaphore);
    }
};

// Whether the file was opened since the watch began.
bool opened(int watch) {
    alignas(inotify_event) char events[4096];
    return read(watch, events, sizeof events) > 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Folders &folders = setUp();
    const uint8_t *vrml = nullptr;
    for (size_t i = 0; i + 5 <= size && !vrml; ++i)
        if (std::memcmp(data + i, "#VRML", 5) == 0) vrml = data + i;
    const size_t streamSize = vrml ? size_t(vrml - data) : size;
    const std::string beside = folders.site + "/a.wrl";
    qeFuzzRequire(qeFuzzWriteFile(beside, vrml ? vrml : data, vrml ? size - streamSize : 0));
    const int watch = inotify_init1(IN_NONBLOCK);
    qeFuzzRequire(watch >= 0 && inotify_add_watch(watch, folders.secret.c_str(), IN_OPEN) >= 0);

    int pair[2];
    qeFuzzRequire(socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0);
    qeFuzzRequire(streamSize == 0 || write(pair[1], data, streamSize) == ssize_t(streamSize));
    {
        Client client(folders.site, pair[0]);
        // Pass after pass, as the socket's events come, while the connection
        // lasts and there is something to hand on; then the server closes.
        for (int pass = 0; pass < MAX_PASSES && client.inst.diriState == QE_DIRI_CONNECTED;
             ++pass) {
            int waiting = 0;
            ioctl(pair[0], FIONREAD, &waiting);
            if (waiting == 0 && diriBufferUsed(&client.inst.diriBuffer) == 0) break;
            qeSockProc(nullptr, QE_WM_DIRI_SOCKET, uintptr_t(pair[0]), QE_FD_READ);
        }
        close(pair[1]);
        if (client.inst.diriState == QE_DIRI_CONNECTED)
            qeSockProc(nullptr, QE_WM_DIRI_SOCKET, uintptr_t(pair[0]), QE_FD_CLOSE);
        // However the connection ended, it ended, and the ring holds no more
        // than it can.
        qeFuzzRequire(client.inst.diriState != QE_DIRI_CONNECTED);
        const int used = diriBufferUsed(&client.inst.diriBuffer);
        qeFuzzRequire(used >= 0 && used < DIRI_BUFFER_SIZE);
    }
    // The socket layer closes only the sockets it made, and this pair is the
    // fuzzer's: without the close every input kept a descriptor, and the run
    // ran out of them after some 20,000 inputs.
    close(pair[0]);
    // The user's file was never opened.
    qeFuzzRequire(opened(watch) == false);
    close(watch);
    unlink(beside.c_str());
    return 0;
}
