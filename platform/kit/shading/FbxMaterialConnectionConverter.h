// Two ways a scene can say which textures a material shows: older scenes
// put the textures in the geometry's layers, one element per texture
// channel, beside the layer's material element; newer scenes connect each
// texture to the material property of its channel. The converter turns one
// form into the other for every node of a scene.
#pragma once

class FbxManager;
class FbxScene;

class FbxMaterialConnectionConverter {
public:
    explicit FbxMaterialConnectionConverter(FbxManager& pManager) : mManager(pManager) {}

    // Materials a layer holds that its node lacks join the node. Each
    // texture a layer assigns to polygons becomes a source of the channel's
    // property on the materials of those polygons; the texture elements
    // leave the layers and the textures leave their nodes.
    bool LayersToConnections(FbxScene* pScene);
    // The textures connected to the properties of a node's materials go
    // into its geometry's first layer, one element per channel, by polygon
    // where the materials are by polygon; the textures join the node.
    bool ConnectionsToLayers(FbxScene* pScene);

    // The material property a texture channel (14 to 30) stands for; null
    // outside the channels.
    static const char* ChannelProperty(int pChannel);

private:
    FbxManager& mManager;
};
