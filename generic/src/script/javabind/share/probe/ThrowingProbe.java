// ThrowingProbe: a Script class whose initialize fails.
public class ThrowingProbe extends vrml.node.Script {
    public void initialize() {
        throw new IllegalStateException("initialize fails on purpose");
    }
}
