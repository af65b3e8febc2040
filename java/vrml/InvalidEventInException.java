// InvalidEventInException: an eventIn a script asked for by name does not exist.
package vrml;

public class InvalidEventInException extends IllegalArgumentException {
    public InvalidEventInException() {
    }

    public InvalidEventInException(String message) {
        super(message);
    }
}
