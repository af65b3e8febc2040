// Zodevozuzu: a Transform whose object carries a kinematic body, as the
// plug-in hands it to Java, with the body's postures.
package qe;

import dazu.diri.QeApi;

public class Zodevozuzu extends Transform {
    public Zodevozuzu(int qeNode) {
        super(qeNode);
    }

    public void setFrame(int frame) {
        QeApi.setFrame(qeNode, frame);
    }

    public void setNextPosture() {
        QeApi.setNextPosture(qeNode);
    }

    public void setPrevPosture() {
        QeApi.setPrevPosture(qeNode);
    }

    public int getFrame() {
        return QeApi.getFrame(qeNode);
    }

    public int getFrameNum() {
        return QeApi.getFrameNum(qeNode);
    }
}
