// QeSandbox: what a world's Java classes may do. Classes that QeClassLoader
// defines (a world's, local or remote) get a protection domain of their own
// that holds nothing but leave to connect back to their world's host: no
// files, no processes, no native libraries, no ending the virtual machine,
// no other hosts. Every other class (the plug-in's, the scripting
// interface's, Java's own) keeps every right.
//
// The confinement is a security manager, installed once by the plug-in when
// it registers its classes. A runtime that cannot install one, or cannot stop
// a script's thread that ran past its bound, runs no world's class at all:
// install() says so.
//
// The plug-in's watch over script calls (time and memory bounds) asks here
// for a thread's allocation and stops the thread; a stop that was sent as the
// call came back is absorbed before other code runs on the thread. A world's
// class cannot keep a stopped thread by catching the stop: its handlers
// throw it on (QeStopPoints).
//
// Every thread a world's class starts is made in the thread group of its
// script (QeClassLoader.threads), and ends with the script (endThreads):
// stopped, interrupted out of a wait, and woken by the plug-in from a
// blocking system call (a socket read that never answers), for which a
// thread's system id is kept when it opens a connection.
package dazu.diri;

import java.lang.management.ManagementFactory;
import java.net.SocketPermission;
import java.net.URI;
import java.net.URL;
import java.security.AllPermission;
import java.security.CodeSource;
import java.security.Permission;
import java.security.PermissionCollection;
import java.security.Permissions;
import java.security.Policy;
import java.security.ProtectionDomain;
import java.security.cert.Certificate;
import java.util.Arrays;
import java.util.Collections;
import java.util.Map;
import java.util.WeakHashMap;

// The security manager and the policy are on their way out of Java; they are
// what Debian 12's runtime confines code with.
@SuppressWarnings({"removal", "deprecation"})
public final class QeSandbox {
    // The newest runtime whose Thread.stop still stops a thread.
    private static final int LAST_STOPPING_RUNTIME = 19;

    private static boolean tried;     // install() ran
    private static boolean installed; // the confinement holds

    private QeSandbox() {
    }

    // Puts the confinement in place, once; true when it holds.
    public static synchronized boolean install() {
        if (tried) return installed;
        tried = true;
        if (Runtime.version().feature() > LAST_STOPPING_RUNTIME) return false;
        if (System.getSecurityManager() instanceof Guard) return installed = true;
        warmStopPoints();
        Policy.setPolicy(new OwnRights());
        try {
            System.setSecurityManager(new Guard());
            installed = true;
        } catch (UnsupportedOperationException | SecurityException e) {
            installed = false;
        }
        return installed;
    }

    // Rewrites a class of our own once, so that the first world's class is
    // not charged, against its time bound, with loading the rewriter.
    private static void warmStopPoints() {
        try (java.io.InputStream in = QeSandbox.class.getResourceAsStream("QeSandbox.class")) {
            if (in != null) QeStopPoints.rewrite(in.readAllBytes());
        } catch (java.io.IOException | ClassFormatError e) {
            // the first world's class pays for it instead
        }
    }

    public static synchronized boolean installed() {
        return installed;
    }

    // The domain of the classes of the world at worldUrl (may be null): leave
    // to connect to that world's host alone, when it has one.
    static ProtectionDomain worldDomain(String worldUrl) {
        Permissions rights = new Permissions();
        String host = hostOf(worldUrl);
        if (host != null) rights.add(new SocketPermission(host, "connect,resolve"));
        rights.setReadOnly();
        return new ProtectionDomain(new CodeSource(urlOf(worldUrl), (Certificate[]) null), rights);
    }

    // The host of a URL, null for none (a file, a broken URL).
    static String hostOf(String url) {
        if (url == null) return null;
        try {
            String host = new URI(url).getHost();
            return host == null || host.isEmpty() ? null : host;
        } catch (Exception e) {
            return null;
        }
    }

    private static URL urlOf(String url) {
        if (url == null) return null;
        try {
            return new URI(url).toURL();
        } catch (Exception e) {
            return null;
        }
    }

    // Bytes the thread has allocated so far (the calling thread when null); -1
    // when the runtime does not count them.
    public static long allocatedBytes(Thread t) {
        java.lang.management.ThreadMXBean bean = ManagementFactory.getThreadMXBean();
        if (!(bean instanceof com.sun.management.ThreadMXBean)) return -1;
        com.sun.management.ThreadMXBean counting = (com.sun.management.ThreadMXBean) bean;
        return counting.getThreadAllocatedBytes((t == null ? Thread.currentThread() : t).getId());
    }

    // Threads being stopped: the handlers of a world's classes throw the
    // stop on rather than take it (QeStopPoints, pass), until the plug-in's
    // call on the thread has ended (absorbStop).
    private static final java.util.Set<Thread> stopping =
        java.util.concurrent.ConcurrentHashMap.newKeySet();

    // Stops the thread where it runs (the watch calls it from its own thread),
    // and interrupts it: a stop wakes it from a sleep or a wait, the
    // interruption from a channel's I/O too. The plug-in wakes it from a
    // blocking system call.
    public static void stop(Thread t) {
        stopping.add(t);
        t.stop();
        t.interrupt();
    }

    // The system ids of threads that opened a connection (Guard.checkConnect),
    // for waking them from the connection's blocking calls.
    private static final Map<Thread, Long> systemIds =
        Collections.synchronizedMap(new WeakHashMap<>());

    // The plug-in's natives (jfguard.cpp): the calling thread's system id, and
    // the wake of a thread from a blocking system call.
    private static native long nativeThreadId();
    private static native void wake(long systemId);

    // Keeps the calling thread's system id, once.
    static void noteSystemId() {
        Thread self = Thread.currentThread();
        if (systemIds.containsKey(self)) return;
        try {
            systemIds.put(self, nativeThreadId());
        } catch (UnsatisfiedLinkError e) {
            // a plug-in without the natives: the thread is stopped where it runs Java
        }
    }

    // The group that holds the threads started by the classes of one world's
    // script; made by its class loader on first need.
    static final class WorldThreads extends ThreadGroup {
        WorldThreads(ThreadGroup parent, String name) {
            super(parent, name);
        }
    }

    static ThreadGroup newWorldThreads(ThreadGroup parent, String name) {
        return java.security.AccessController.doPrivileged(
            (java.security.PrivilegedAction<ThreadGroup>) () -> new WorldThreads(parent, name));
    }

    // The group itself, or the group that holds the outermost script's group
    // it lies in: a group of the plug-in's own threads.
    static ThreadGroup outsideWorlds(ThreadGroup group) {
        return java.security.AccessController.doPrivileged(
            (java.security.PrivilegedAction<ThreadGroup>) () -> {
                ThreadGroup outside = group;
                for (ThreadGroup g = group; g != null; g = g.getParent())
                    if (g instanceof WorldThreads) outside = g.getParent();
                return outside;
            });
    }

    // Ends every thread of a script's group and of its subgroups, the calling
    // thread aside: each is stopped (a world's handlers let the stop through),
    // interrupted and woken, again on every round, for at most ms
    // milliseconds. The threads still alive then; the group goes once empty.
    static int endThreads(ThreadGroup group, int ms) {
        final long end = System.nanoTime() + ms * 1_000_000L;
        Thread[] live = liveThreads(group);
        while (live.length > 0 && System.nanoTime() < end) {
            for (Thread t : live)
                stopWhereverItWaits(t);
            waitForEnds(live, Math.min(end, System.nanoTime() + 20_000_000L));
            live = liveThreads(group);
        }
        stopping.removeIf(t -> !t.isAlive());
        if (live.length == 0) {
            try {
                group.destroy();
            } catch (IllegalThreadStateException e) {
                // destroyed already, or a thread came meanwhile: it goes with the loader
            }
        }
        return live.length;
    }

    // Stops every thread the loader's classes started, waiting for none (the
    // watch calls it from its own thread): a call of the script that was
    // stopped may wait for one of them, for a monitor it holds.
    public static void stopThreadsOf(QeClassLoader loader) {
        ThreadGroup group = loader.startedThreads();
        if (group == null) return;
        for (Thread t : liveThreads(group))
            stopWhereverItWaits(t);
    }

    private static void stopWhereverItWaits(Thread t) {
        stop(t);
        Long id = systemIds.get(t);
        if (id == null || !t.isAlive()) return;
        try {
            wake(id);
        } catch (UnsatisfiedLinkError e) {
            // a plug-in without the natives: the stop waits for the thread's return to Java
        }
    }

    // Waits until the threads have ended or System.nanoTime() reaches until.
    // A join would take each thread's monitor, which a world's thread may hold
    // for ever: their life is looked at instead.
    private static void waitForEnds(Thread[] threads, long until) {
        for (Thread t : threads)
            while (t.isAlive() && System.nanoTime() < until)
                java.util.concurrent.locks.LockSupport.parkNanos(1_000_000L);
    }

    // The group's live threads and its subgroups', the calling thread aside.
    private static Thread[] liveThreads(ThreadGroup group) {
        Thread[] all = new Thread[group.activeCount() + 8];
        int n;
        while ((n = group.enumerate(all, true)) == all.length)
            all = new Thread[all.length * 2];
        final Thread self = Thread.currentThread();
        return Arrays.stream(all, 0, n).filter(t -> t != self && t.isAlive())
            .toArray(Thread[]::new);
    }

    // The entry of every exception handler of a world's class: the caught
    // throwable, or a stop thrown again on a thread being stopped.
    public static Throwable pass(Throwable caught) {
        if (!stopping.isEmpty() && stopping.contains(Thread.currentThread())) throw new ThreadDeath();
        return caught;
    }

    // Waits up to ms milliseconds for a stop sent to the calling thread to
    // arrive, and takes it; true when one arrived. A stop is delivered at the
    // thread's next safe point, which the loop below reaches at once. The
    // interruption that came with the stops is taken too: the thread's next
    // wait must not end at once.
    public static boolean absorbStop(int ms) {
        stopping.remove(Thread.currentThread());
        long end = System.nanoTime() + ms * 1_000_000L;
        boolean arrived = false;
        try {
            while (System.nanoTime() < end) Thread.onSpinWait();
        } catch (ThreadDeath stopped) {
            arrived = true;
        }
        Thread.interrupted();
        return arrived;
    }

    // What ended a script's call: 1 a refusal of the confinement, 2 the
    // virtual machine's memory running out, 3 a stop, 0 anything else.
    public static int kindOf(Throwable t) {
        if (t instanceof SecurityException) return 1;
        if (t instanceof OutOfMemoryError) return 2;
        if (t instanceof ThreadDeath) return 3;
        return 0;
    }

    // Every right to every domain that does not carry its own: the domains of
    // the world's classes do, so this policy is never asked for them.
    private static final class OwnRights extends Policy {
        public PermissionCollection getPermissions(CodeSource source) {
            Permissions all = new Permissions();
            all.add(new AllPermission());
            return all;
        }

        public boolean implies(ProtectionDomain domain, Permission permission) {
            return true;
        }
    }

    // The security manager: the standard checks against the domains on the
    // stack, with a plain word for a script that tries to end the browser;
    // the threads a world's code starts go to its script's group, and a
    // thread that connects has its system id kept.
    private static final class Guard extends SecurityManager {
        // The group of a new thread made with none named: its script's, when
        // the nearest class on the stack that is not Java's own is a world's
        // (a plug-in's class deciding, the maker's own group).
        public ThreadGroup getThreadGroup() {
            final Class<?>[] stack = getClassContext();
            // The loaders are asked with the plug-in's rights, not the world's.
            final ThreadGroup world = java.security.AccessController.doPrivileged(
                (java.security.PrivilegedAction<ThreadGroup>) () -> scriptGroupOf(stack));
            return world != null ? world : super.getThreadGroup();
        }

        private static ThreadGroup scriptGroupOf(Class<?>[] stack) {
            for (Class<?> c : stack) {
                final ClassLoader l = c.getClassLoader();
                if (l instanceof QeClassLoader) return ((QeClassLoader) l).threads();
                if (l != null && l != JAVA && c != Guard.class) break;
            }
            return null;
        }

        // The loader of Java's own classes that the bootstrap loader leaves out.
        private static final ClassLoader JAVA = ClassLoader.getPlatformClassLoader();

        public void checkConnect(String host, int port) {
            super.checkConnect(host, port);
            noteSystemId();
        }

        public void checkConnect(String host, int port, Object context) {
            super.checkConnect(host, port, context);
            noteSystemId();
        }

        public void checkExit(int status) {
            try {
                super.checkExit(status);
            } catch (SecurityException e) {
                throw new SecurityException("a script may not end the browser (exit " + status + ")");
            }
        }
    }
}
