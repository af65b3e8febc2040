// RunawayProbe: a Script class that does not return from its call: by the
// value of the event it gets, it spins (1) or keeps taking memory (3); any
// other value returns at once.
import java.util.ArrayList;
import vrml.Event;
import vrml.field.ConstSFFloat;
import vrml.node.Script;

public class RunawayProbe extends Script {
    static volatile long sink; // keeps the spinning loops from being cut away

    public void processEvent(Event e) {
        int what = (int) ((ConstSFFloat) e.getValue()).getValue();
        if (what == 1) spin();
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
