// Event: one event a script receives: the eventIn's name, the time stamp and
// a read-only view of the value.
package vrml;

public class Event implements Cloneable {
    private final String name;       // the eventIn's name
    private final double timeStamp;  // when it was sent, in seconds
    private final ConstField value;  // the value; null for a type without a view

    public Event(String name, double timeStamp, ConstField value) {
        this.name = name;
        this.timeStamp = timeStamp;
        this.value = value;
    }

    public String getName() {
        return name;
    }

    public double getTimeStamp() {
        return timeStamp;
    }

    public ConstField getValue() {
        return value;
    }

    public Object clone() {
        try {
            return super.clone();
        } catch (CloneNotSupportedException e) {
            throw new InternalError(e);
        }
    }

    public String toString() {
        return name + " at " + timeStamp;
    }
}
