// InvalidFieldException: a field a script asked for by name does not exist.
package vrml;

public class InvalidFieldException extends IllegalArgumentException {
    public InvalidFieldException() {
    }

    public InvalidFieldException(String message) {
        super(message);
    }
}
