// InvalidEventOutException: an eventOut a script asked for by name does not exist.
package vrml;

public class InvalidEventOutException extends IllegalArgumentException {
    public InvalidEventOutException() {
    }

    public InvalidEventOutException(String message) {
        super(message);
    }
}
