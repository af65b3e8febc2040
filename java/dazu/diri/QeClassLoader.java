// QeClassLoader: loads the class of a Java Script node from the world's site,
// one loader per Script node. The plug-in's and the Java library's own
// classes come from the parent first; a class the parent does not have is
// fetched through the plug-in (relative to the script's URL), unless it
// claims one of the packages of the plug-in or of Java: a world cannot put a
// class of its own among them, and such a class is as missing.
//
// The classes it defines are the world's, and have only the rights QeSandbox
// gives a world's classes: those of the world at the URL the plug-in names
// (setWorld), none at all before it does. The threads they start are the
// script's, and end when the plug-in ends the script (endThreads).
package dazu.diri;

import java.io.IOException;
import java.security.ProtectionDomain;

public class QeClassLoader extends ClassLoader {
    private static final String[] RESERVED = {"dazu.", "vrml.", "qe.", "java.", "javax.", "jdk.",
                                              "sun."};

    private final String base;      // prefix of every class file's URL
    private final boolean verbose;  // report failures on the console
    private final int node;         // the handle of the Script node
    private String world;           // the URL of the world holding the node, null when unknown
    private ProtectionDomain domain; // the rights of the classes defined here, made on first need
    private final ThreadGroup outside; // the group of the plug-in's threads, the parent of threads
    private ThreadGroup threads;     // the threads its classes start, made on first need
    // Guards threads: a world's class may hold the loader's own monitor for ever.
    private final Object threadsLock = new Object();

    public QeClassLoader(String base, boolean verbose, int node) {
        super(QeClassLoader.class.getClassLoader());
        this.base = base == null ? "" : base;
        this.verbose = verbose;
        this.node = node;
        outside = QeSandbox.outsideWorlds(Thread.currentThread().getThreadGroup());
    }

    // The group of the threads its classes start (QeSandbox's guard asks).
    ThreadGroup threads() {
        synchronized (threadsLock) {
            if (threads == null) threads = QeSandbox.newWorldThreads(outside, "script " + node);
            return threads;
        }
    }

    // The group of the threads its classes started, null while they started none.
    ThreadGroup startedThreads() {
        synchronized (threadsLock) {
            return threads;
        }
    }

    // How many of the threads its classes started are alive (an estimate, as
    // the runtime gives it).
    public int threadCount() {
        ThreadGroup group = startedThreads();
        return group == null ? 0 : group.activeCount();
    }

    // How long the end of the script's threads may take, in milliseconds.
    private static final int END_THREADS_MS = 2000;

    // Ends every thread its classes started: the script runs no more. The
    // number still alive after the wait (none, but for a thread that waits
    // where no stop reaches).
    public int endThreads() {
        ThreadGroup group = startedThreads();
        return group == null ? 0 : QeSandbox.endThreads(group, END_THREADS_MS);
    }

    // Names the world whose classes this loader defines, before the first.
    public synchronized void setWorld(String url) {
        if (domain == null) world = url;
    }

    // A new object of the class of that name, which must be a Script's; null
    // when it cannot be loaded, is no vrml.node.Script or cannot be made.
    public Object instantiate(String name) {
        try {
            Class<?> c = loadClass(name);
            if (!vrml.node.Script.class.isAssignableFrom(c)) {
                if (verbose) System.err.println(name + " is no vrml.node.Script");
                return null;
            }
            return c.getDeclaredConstructor().newInstance();
        } catch (Throwable t) {
            if (verbose) t.printStackTrace();
            return null;
        }
    }

    static boolean reserved(String name) {
        for (String p : RESERVED)
            if (name.startsWith(p)) return true;
        return false;
    }

    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
        synchronized (getClassLoadingLock(name)) {
            Class<?> c = findLoadedClass(name);
            if (c == null) {
                try {
                    c = getParent().loadClass(name);
                } catch (ClassNotFoundException e) {
                    if (reserved(name)) throw e;
                    c = findClass(name);
                }
            }
            if (resolve) resolveClass(c);
            return c;
        }
    }

    protected Class<?> findClass(String name) throws ClassNotFoundException {
        if (reserved(name)) throw new ClassNotFoundException(name);
        byte[] bytes;
        try {
            bytes = QeApi.qeWwwGetFile(base + name.replace('.', '/') + ".class", this, node);
        } catch (IOException e) {
            throw new ClassNotFoundException(name, e);
        }
        if (bytes == null) throw new ClassNotFoundException(name);
        synchronized (this) {
            if (domain == null) domain = QeSandbox.worldDomain(world);
        }
        // Its handlers let a stop through (QeStopPoints), so that a call of
        // it can be ended whatever it catches.
        bytes = QeStopPoints.rewrite(bytes);
        return defineClass(name, bytes, 0, bytes.length, domain);
    }
}
