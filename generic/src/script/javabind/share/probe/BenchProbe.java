// BenchProbe: a Script class whose processEvent sets an eventOut from the
// event's value, for the speed of an event's round trip through Java.
import vrml.Event;
import vrml.field.ConstSFFloat;
import vrml.field.SFVec3f;
import vrml.node.Script;

public class BenchProbe extends Script {
    private SFVec3f out; // eventOut moveTo

    public void initialize() {
        out = (SFVec3f) getEventOut("moveTo");
    }

    public void processEvent(Event e) {
        out.setValue(((ConstSFFloat) e.getValue()).getValue(), 0, 0);
    }
}
