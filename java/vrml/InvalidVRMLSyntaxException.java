// InvalidVRMLSyntaxException: VRML text or files a script handed the browser
// gave no nodes.
package vrml;

public class InvalidVRMLSyntaxException extends Exception {
    public InvalidVRMLSyntaxException() {
    }

    public InvalidVRMLSyntaxException(String message) {
        super(message);
    }
}
