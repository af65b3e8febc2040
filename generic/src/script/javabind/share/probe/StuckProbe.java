// StuckProbe: a Script class whose initialize never returns.
public class StuckProbe extends vrml.node.Script {
    public void initialize() {
        RunawayProbe.spin();
    }
}
