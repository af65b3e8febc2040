// InvalidRouteException: a route cannot be added, or the one to delete does not exist.
package vrml;

public class InvalidRouteException extends IllegalArgumentException {
    public InvalidRouteException() {
    }

    public InvalidRouteException(String message) {
        super(message);
    }
}
