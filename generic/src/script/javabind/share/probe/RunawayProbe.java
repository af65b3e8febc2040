// RunawayProbe: a Script class that does not return from its call: by the
// value of the event it gets, it spins (1), keeps taking memory (3), or reads
// from the port of 127.0.0.1 the value names (1024 and above), whose server
// never answers; any other value returns at once.
import java.io.IOException;
import java.net.Socket;
import java.util.ArrayList;
import vrml.Event;
import vrml.field.ConstSFFloat;
import vrml.node.Script;

public class RunawayProbe extends Script {
    static volatile long sink; // keeps the spinning loops from being cut away

    public void processEvent(Event e) {
        int what = (int) ((ConstSFFloat) e.getValue()).getValue();
        if (what == 1) spin();
        if (what >= 1024) {
            try (Socket s = new Socket("127.0.0.1", what)) {
                s.getInputStream().read();
            } catch (IOException failed) {
                throw new RuntimeException(failed);
            }
        }
        if (what == 3) {
            ArrayList<byte[]> kept = new ArrayList<>();
            for (;;) {
                kept.add(new byte[1 << 20]);
                try {
                    Thread.sleep(10);
                } catch (InterruptedException ignored) {
                }
            }
        }
    }

    static void spin() {
        for (;;) sink++;
    }
}
