// Script: the base class of a Java Script node's class. The plug-in makes one
// object of the world's class per Script node, tells it its node
// (initBaseNode), calls initialize, and then hands it each event: the event
// is queued (__add_evqueue) and the queue processed (__do_ev_proc), which
// calls processEvents (by default processEvent for each event) and then
// eventsProcessed. shutdown is called when the node goes.
package vrml.node;

import dazu.diri.QeApi;
import java.util.ArrayList;
import vrml.BaseNode;
import vrml.Browser;
import vrml.ConstField;
import vrml.Event;
import vrml.Field;
import vrml.field.FieldTypes;

public abstract class Script extends BaseNode {
    private static final int EVENT_OUT = 0, EVENT_IN = 1, FIELD = 2; // purposes

    private String typeName = "Script";                    // the node's type name
    private final ArrayList<Event> queue = new ArrayList<>(); // events not yet processed

    protected Script() {
    }

    // The plug-in's first call: the node's handle, the browser (may be null)
    // and the type name.
    public final void initBaseNode(int node, Browser browser, String type) {
        qeNode = node;
        this.browser = browser;
        if (type != null) typeName = type;
    }

    public String getType() {
        return typeName;
    }

    // The browser of the script's world, made on first need.
    public Browser getBrowser() {
        if (browser == null) browser = new Browser(qeNode);
        return browser;
    }

    public void initialize() {
    }

    public void shutdown() {
    }

    public void processEvents(int count, Event[] events) {
        for (int i = 0; i < count; i++) processEvent(events[i]);
    }

    public void processEvent(Event event) {
    }

    public void eventsProcessed() {
    }

    // Queues the event of eventIn name (the plug-in's handle of the eventIn).
    public final void __add_evqueue(String name, int eventIn, double timeStamp) {
        Field view = FieldTypes.make(QeApi.qeGetFieldType(eventIn), true);
        ConstField value = view == null ? null
                                        : (ConstField) view.bindScriptField(qeNode, eventIn, EVENT_IN);
        queue.add(new Event(name, timeStamp, value));
    }

    // Processes the queued events in one call.
    public final void __do_ev_proc() {
        if (queue.isEmpty()) return;
        Event[] events = queue.toArray(new Event[0]);
        queue.clear();
        processEvents(events.length, events);
        eventsProcessed();
    }

    // The script's own field, eventOut or eventIn of that name; the native
    // throws InvalidFieldException, InvalidEventOutException or
    // InvalidEventInException when there is none.
    protected final Field getField(String name) {
        return bound(name, FIELD, false);
    }

    protected final Field getEventOut(String name) {
        return bound(name, EVENT_OUT, false);
    }

    protected final Field getEventIn(String name) {
        return bound(name, EVENT_IN, false);
    }

    private Field bound(String name, int purpose, boolean readOnly) {
        int field = QeApi.qeGetField(name, purpose, qeNode);
        if (field == 0) return null;
        Field view = FieldTypes.make(QeApi.qeGetFieldType(field), readOnly);
        return view == null ? null : view.bindScriptField(qeNode, field, purpose);
    }

    public String toString() {
        return typeName;
    }
}
