// Zodevozuzu: a Transform whose object carries a kinematic body, as the plug-in hands it to Java.
package qe;

public class Zodevozuzu extends Transform {
    public Zodevozuzu(int qeNode) {
        super(qeNode);
    }
}
