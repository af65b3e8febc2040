// NpqetzThread: one worker thread of the plug-in. Its Java thread (ct) runs
// the native nativeProc, which runs the native function named by func with the
// argument named by arg (both handles of the plug-in's table, never addresses).
//
// suspend and resume are a handshake of their own: resume leaves a permit that
// the next suspend takes, so a resume that comes before its suspend is not lost.
package dazu.diri;

public class NpqetzThread implements Runnable {
    public int nativeHandle; // the plug-in's handle of this thread, set by nativeProc
    public int nativeId;     // the operating system's id of the thread, set by nativeProc
    public int func;         // handle of the native function to run
    public int arg;          // handle of its argument
    public Thread ct;        // the Java thread that runs this object

    private boolean resumed; // a resume not yet taken by a suspend

    // The group of the workers: the plug-in's, outside every script's.
    private static final ThreadGroup WORKERS =
        QeSandbox.outsideWorlds(Thread.currentThread().getThreadGroup());

    public NpqetzThread() {
        this(0, 0);
    }

    public NpqetzThread(int func, int arg) {
        this.func = func;
        this.arg = arg;
        // In the plug-in's own group, even when a script's thread asked for it:
        // a worker does not end with a script.
        ct = new Thread(WORKERS, this, "NpqetzThread");
        // A browser must be able to end while a worker still waits.
        ct.setDaemon(true);
    }

    public void run() {
        nativeProc();
    }

    public int getThreadHandle() {
        return nativeHandle;
    }

    public int getThreadId() {
        return nativeId;
    }

    public native void nativeProc();

    public void start() {
        ct.start();
    }

    // Waits for a resume, or takes the one that came first.
    public synchronized void suspend() {
        boolean interrupted = false;
        while (!resumed) {
            try {
                wait();
            } catch (InterruptedException e) {
                interrupted = true; // only a resume ends a suspension
            }
        }
        resumed = false;
        if (interrupted) Thread.currentThread().interrupt();
    }

    public synchronized void resume() {
        resumed = true;
        notifyAll();
    }

    // Waits until the thread has ended.
    public void join() {
        boolean interrupted = false;
        while (ct.isAlive()) {
            try {
                ct.join();
            } catch (InterruptedException e) {
                interrupted = true;
            }
        }
        if (interrupted) Thread.currentThread().interrupt();
    }
}
