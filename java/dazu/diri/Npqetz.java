// Npqetz: the plug-in's Java peer, one per plug-in instance. It makes the
// instance's worker threads and keeps the Java objects made for its scene.
package dazu.diri;

import java.util.Arrays;

public class Npqetz {
    public NpqetzThread[] ct = new NpqetzThread[0]; // the worker threads not yet ended
    public Object[] objectPool = new Object[0];     // objects kept for the scene

    public Npqetz() {
    }

    // A new, not yet started worker thread; kind 1 loader, 2 task thread, 0 other.
    public synchronized NpqetzThread newThread(int kind, int func, int arg) {
        NpqetzThread t = new NpqetzThread(func, arg);
        t.ct.setName(kind == 1 ? "vereze-loader" : kind == 2 ? "vereze-task" : "vereze-worker");
        forgetEnded();
        ct = Arrays.copyOf(ct, ct.length + 1);
        ct[ct.length - 1] = t;
        return t;
    }

    // The plug-in's handle of worker i, 0 for an index out of range.
    public synchronized int getThreadHandle(int i) {
        return i >= 0 && i < ct.length ? ct[i].getThreadHandle() : 0;
    }

    // The thread id of worker i, 0 for an index out of range.
    public synchronized int getThreadId(int i) {
        return i >= 0 && i < ct.length ? ct[i].getThreadId() : 0;
    }

    public synchronized void saveObjToPool(Object o) {
        objectPool = Arrays.copyOf(objectPool, objectPool.length + 1);
        objectPool[objectPool.length - 1] = o;
    }

    // Lets go of a script that was stopped: the object, the loader of its
    // class and every other object of that loader's classes. A loader of a
    // world's classes may be named in place of the script.
    public synchronized void forget(Object script) {
        ClassLoader own = script instanceof QeClassLoader ? (ClassLoader) script
                                                          : script.getClass().getClassLoader();
        boolean world = own instanceof QeClassLoader;
        objectPool = Arrays.stream(objectPool)
                         .filter(o -> o != script
                                      && !(world && (o == own || o != null
                                                     && o.getClass().getClassLoader() == own)))
                         .toArray();
    }

    // Threads that have run to their end need no place in ct.
    private void forgetEnded() {
        ct = Arrays.stream(ct)
                 .filter(t -> t.ct.getState() != Thread.State.TERMINATED)
                 .toArray(NpqetzThread[]::new);
    }
}
