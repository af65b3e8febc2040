// Mover: the Java script of script.wrl. From the first time stamp it hears,
// it carries its box from the left (x -2) to the right (x 2) in half a
// second, turning it from red to green on the way.
import vrml.Browser;
import vrml.Event;
import vrml.field.ConstSFTime;
import vrml.field.SFColor;
import vrml.field.SFVec3f;
import vrml.node.Script;

public class Mover extends Script {
    private SFVec3f translation; // eventOut translation_changed
    private SFColor colour;      // eventOut colour_changed
    private double start = -1;   // the first time heard, in seconds

    public void initialize() {
        translation = (SFVec3f) getEventOut("translation_changed");
        colour = (SFColor) getEventOut("colour_changed");
        Browser browser = getBrowser();
        System.out.println("Mover: started in " + browser.getName() + " " + browser.getVersion());
    }

    public void processEvent(Event event) {
        double now = ((ConstSFTime) event.getValue()).getValue();
        if (start < 0) start = now;
        float k = (float) Math.min(1.0, (now - start) / 0.5);
        translation.setValue(-2 + 4 * k, 0, 0);
        colour.setValue(1 - k, k, 0);
    }
}
