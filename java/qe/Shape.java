// Shape: a node of any type but the grouping ones, as the plug-in hands it to Java.
package qe;

public class Shape extends vrml.node.Node {
    public Shape(int qeNode) {
        super(qeNode);
    }
}
