// QeApi: the Java programming interface of the plug-in for applets and Java
// Script nodes. Its methods are static natives of the plug-in, declared here
// as the binding provides them.
package dazu.diri;

public class QeApi {
    private QeApi() {
    }
}
