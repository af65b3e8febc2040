// Move: the Java script of sensors.wrl. Each touch of the red box reaches it
// as a time stamp; it lifts the box by one and a half metres at the first,
// sets it down again at the next, and so on.
import vrml.Event;
import vrml.field.SFVec3f;
import vrml.node.Script;

public class Move extends Script {
    private SFVec3f translation; // eventOut translation_changed
    private boolean lifted;      // the box is up

    public void initialize() {
        translation = (SFVec3f) getEventOut("translation_changed");
    }

    public void processEvent(Event event) {
        lifted = !lifted;
        translation.setValue(0, lifted ? 1.5f : 0, 0);
    }
}
