// ScriptProbe: a Java Script node's class for the tests (in no package, as a
// world's class would be). It writes what happens to it into a log the tests
// take, and answers events named after browser calls.
import vrml.Browser;
import vrml.ConstField;
import vrml.Event;
import vrml.field.ConstSFFloat;
import vrml.field.SFFloat;
import vrml.node.Script;

public class ScriptProbe extends Script {
    private static final StringBuilder log = new StringBuilder();

    // What was logged since the last call.
    public static synchronized String take() {
        String s = log.toString();
        log.setLength(0);
        return s;
    }

    static synchronized void note(String s) {
        log.append(s).append(';');
    }

    public void initialize() {
        note("initialize(" + qeObj() + "," + getType() + "," + (browser == null) + ","
             + getBrowser().getName() + ")");
    }

    public void processEvents(int count, Event[] events) {
        note("events(" + count + ")");
        super.processEvents(count, events);
    }

    public void processEvent(Event e) {
        ConstField value = e.getValue();
        String shown = value instanceof ConstSFFloat ? "" + ((ConstSFFloat) value).getValue() : "";
        note(e.getName() + "@" + e.getTimeStamp() + "=" + shown);
        if (e.getName().equals("copy"))
            ((SFFloat) getField("seen")).setValue(((ConstSFFloat) value).getValue());
    }

    public void shutdown() {
        note("shutdown(" + ((vrml.field.SFFloat) getField("seen")).getValue() + ")");
    }
}
