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
    // stack, with a plain word for a script that tries to end the browser.
    private static final class Guard extends SecurityManager {
        public void checkExit(int status) {
            try {
                super.checkExit(status);
            } catch (SecurityException e) {
                throw new SecurityException("a script may not end the browser (exit " + status + ")");
            }
        }
    }
}
