#!/usr/bin/env python3
"""Writes the editor scene (assets/Scenes/Editor.json) and its panels (assets/UI/Editor*.json):
the top bar, the palette, the inspector, the start and share panels. Run it after changing the
layout here; the files it writes are what the game reads."""
import json
import os
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
def rt(amin, amax=None, pos=(0,0), size=(100,100), pivot=None, safe=False):
    r={"type":"RectTransform","anchorMin":list(amin),"anchorMax":list(amax or amin),"anchoredPosition":list(pos),"sizeDelta":list(size)}
    if pivot: r["pivot"]=list(pivot)
    if safe: r["safeArea"]=True
    return r
DARK=["#1d3557",0.8]
def text(name, s, size, amin=(0,0), amax=(1,1), pos=(0,0), sz=(-12,-6), font=28, minf=0, color="#ffffff", wrap=False, align=None, outline=False):
    t={"type":"Text","text":s,"fontSize":font,"color":color}
    if minf: t["minFontSize"]=minf
    if wrap: t["wrap"]=True
    if align: t["alignment"]=align
    if outline: t["outlineColor"]=["#000000",0.6]; t["outlineWidth"]=2
    return {"name":name,"components":[rt(amin,amax,pos,sz),t]}
def button(name, caption, op, arg=None, amin=(0,0), pos=(0,0), size=(100,76), color=DARK, font=26, capname=None, target="@/Editor", minf=14, wrap=False):
    b={"target":target,"operation":op}
    if arg is not None: b["argument"]=arg
    return {"name":name,"components":[rt(amin,amin,pos,size),{"type":"Image","color":color,"cornerRadius":20,"shadow":5},{"type":"Button","onClick":[b]}],
            "children":[text(capname or (name+"Caption"),caption,None,font=font,minf=minf,sz=(-8,-6),wrap=wrap)]}
def panel(name, amin, amax, pos, size, color=["#0d1b2a",0.8], pivot=None, safe=False, children=(), active=True, radius=0):
    im={"type":"Image","color":color}
    if radius: im["cornerRadius"]=radius
    n={"name":name,"components":[rt(amin,amax,pos,size,pivot,safe),im],"children":list(children)}
    if not active: n["active"]=False
    return n

top=panel("TopBar",(0,0),(1,0),(0,0),(0,236),pivot=(0.5,0),safe=True,children=[
    button("BackBut","BACK","Back",amin=(0,0),pos=(60,46),size=(100,76)),
    text("NameText","NEW LEVEL",None,amin=(0.5,0),amax=(0.5,0),pos=(0,46),sz=(200,56),font=26,minf=14),
    button("PlayBut","PLAY","Play",amin=(1,0),pos=(-80,46),size=(140,76),color="#2ec4b6",font=32),
    button("UndoBut","UNDO","Undo",amin=(0,0),pos=(62,132),size=(104,76)),
    button("RedoBut","REDO","Redo",amin=(0,0),pos=(172,132),size=(104,76)),
    button("NewBut","NEW","NewLevel",amin=(0.5,0),pos=(0,132),size=(90,76)),
    button("SaveBut","SAVE","Save",amin=(1,0),pos=(-172,132),size=(104,76)),
    button("ShareBut","SHARE","Share",amin=(1,0),pos=(-62,132),size=(104,76),color="#ff9f1c"),
    panel("BadgeChip",(0,0),(1,0),(0,204),(-24,44),color=["#ffffff",0.16],radius=18,children=[
        text("BadgeText","",None,font=22,minf=13,sz=(-20,-4))]),
])
status=text("StatusText","",None,amin=(0.5,0),amax=(0.5,0),pos=(0,262),sz=(510,60),font=24,minf=14,wrap=True,outline=True)
status["components"][0]["safeArea"]=False
# palette: two rows of six
pal_buttons=[]
for i in range(18):
    r,c=divmod(i,6)
    pal_buttons.append(button("PaletteBut%d"%i,"",  "Brush", i, amin=(0,0), pos=(10+44+c*88, 12+38+r*84), size=(84,76), font=19, capname="PaletteCaption%d"%i, minf=11, wrap=True))
palette=panel("Palette",(0,1),(1,1),(0,0),(0,272),pivot=(0.5,1),safe=True,children=pal_buttons)
palette["components"].append({"type":"EditorPalette","Buttons":["@./PaletteBut%d"%i for i in range(18)]})
# inspector
rows=[]
for i in range(4):
    y=96+i*80
    rows.append({"name":"Row%d"%i,"components":[rt((0,0),(1,0),(0,y),(0,78))],"children":[
        text("Label%d"%i,"",None,amin=(0,0.5),amax=(0,0.5),pos=(126,0),sz=(228,60),font=24,minf=13,align="left"),
        button("MinusBut%d"%i,"-","FieldDown",i,amin=(1,0.5),pos=(-218,0),size=(76,76),font=36),
        text("Value%d"%i,"",None,amin=(1,0.5),amax=(1,0.5),pos=(-138,0),sz=(80,60),font=26,minf=14),
        button("PlusBut%d"%i,"+","FieldUp",i,amin=(1,0.5),pos=(-56,0),size=(76,76),font=36),
    ]})
insp=panel("Inspector",(0,1),(1,1),(0,0),(0,470),pivot=(0.5,1),safe=True,active=False,children=[
    text("InspectorTitle","",None,amin=(0,0),amax=(0,0),pos=(150,34),sz=(280,48),font=30,minf=16,align="left"),
    *rows,
    {"name":"TurnButs","components":[rt((0,0),(0,0),(0,0),(0,0),pivot=(0,0))],"children":[
        button("TurnLeftBut","TURN -","TurnLeft",amin=(0,0),pos=(56,420),size=(98,76),font=20),
        button("TurnRightBut","TURN +","TurnRight",amin=(0,0),pos=(160,420),size=(98,76),font=20)]},
    button("CopyPieceBut","COPY","Duplicate",amin=(0.5,0),pos=(0,420),size=(98,76),font=20),
    button("DeleteBut","DELETE","Delete",amin=(1,0),pos=(-160,420),size=(98,76),color="#e63946",font=20),
    button("DoneBut","DONE","Deselect",amin=(1,0),pos=(-56,420),size=(98,76),font=20),
])
insp["components"].append({"type":"EditorInspector","TitleText":"@./InspectorTitle","Rows":["@./Row%d"%i for i in range(4)],"TurnButs":"@./TurnButs"})
# start panel
def saved_button(i):
    # the level's name above, the checker's badge for it below
    b=button("SavedBut%d"%i,"","OpenSaved",i,amin=(0.5,0),pos=(0,366+i*80),size=(400,74),font=24,capname="SavedCaption%d"%i)
    b["children"]=[text("SavedCaption%d"%i,"",None,amin=(0,0),amax=(1,0.6),pos=(0,2),sz=(-16,0),font=24,minf=14),
                   text("SavedBadge%d"%i,"",None,amin=(0,0.55),amax=(1,1),pos=(0,-3),sz=(-16,0),font=17,minf=10,color=["#ffffff",0.7])]
    return b
saved=[saved_button(i) for i in range(4)]
start=panel("StartPanel",(0,0),(1,1),(0,0),(0,0),color=["#0d1b2a",0.82],active=False,children=[
  {"name":"StartCard","components":[rt((0.5,0.5),(0.5,0.5),(0,0),(460,820)),{"type":"Image","color":["#1d3557",0.95],"cornerRadius":28}],"children":[
    text("StartTitle","MAKE A LEVEL",None,amin=(0.5,0),amax=(0.5,0),pos=(0,44),sz=(420,56),font=36,minf=20),
    button("EmptyBut","EMPTY STAGE","StartEmpty",amin=(0.5,0),pos=(0,124),size=(400,76),color="#2ec4b6"),
    button("CopyPrevBut","-","CopyPrev",amin=(0.5,0),pos=(-162,210),size=(76,76),font=36),
    button("CopyBut","COPY LEVEL 1","StartCopy",amin=(0.5,0),pos=(0,210),size=(232,76),font=24,capname="CopyCaption"),
    button("CopyNextBut","+","CopyNext",amin=(0.5,0),pos=(162,210),size=(76,76),font=36),
    text("SavedTitle","MY LEVELS",None,amin=(0.5,0),amax=(0.5,0),pos=(0,294),sz=(400,44),font=28,minf=16),
    text("NoSavedText","No saved levels yet",None,amin=(0.5,0),amax=(0.5,0),pos=(0,366),sz=(400,44),font=22,minf=14),
    *saved,
    {**text("NoticeText","",None,amin=(0.5,0),amax=(0.5,0),pos=(0,674),sz=(420,50),font=18,minf=11,color="#ffb4a2",wrap=True),"active":False},
    button("MoreBut","MORE","SavedPage",amin=(0.5,0),pos=(-104,740),size=(192,76)),
    button("CloseStartBut","CLOSE","CloseStart",amin=(0.5,0),pos=(104,740),size=(192,76)),
  ]}])
start["components"].append({"type":"EditorStartPanel","CopyCaption":"@./StartCard/CopyBut/CopyCaption",
  "SavedButtons":["@./StartCard/SavedBut%d"%i for i in range(4)],"SavedBadges":["@./StartCard/SavedBut%d/SavedBadge%d"%(i,i) for i in range(4)],
  "MoreBut":"@./StartCard/MoreBut","NoSavedText":"@./StartCard/NoSavedText","NoticeText":"@./StartCard/NoticeText"})
share=panel("SharePanel",(0,0),(1,1),(0,0),(0,0),color=["#0d1b2a",0.82],active=False,children=[
  {"name":"ShareCard","components":[rt((0.5,0.5),(0.5,0.5),(0,0),(480,640)),{"type":"Image","color":["#1d3557",0.95],"cornerRadius":28}],"children":[
    text("ShareTitle","SHARE CODE",None,amin=(0.5,0),amax=(0.5,0),pos=(0,44),sz=(420,56),font=34,minf=20),
    text("ShareNote","Copied: paste it to a friend",None,amin=(0.5,0),amax=(0.5,0),pos=(0,96),sz=(440,40),font=22,minf=14),
    text("ShareCodeText","",None,amin=(0.5,0),amax=(0.5,0),pos=(0,290),sz=(440,330),font=15,minf=7,wrap=True),
    button("ExportBut","EXPORT","Export",amin=(0.5,0),pos=(-116,500),size=(216,76)),
    button("CloseShareBut","CLOSE","CloseShare",amin=(0.5,0),pos=(116,500),size=(216,76)),
    # where EXPORT wrote the level: a long path, so small and wrapping
    text("ExportText","",None,amin=(0.5,0),amax=(0.5,0),pos=(0,582),sz=(440,84),font=16,minf=9,wrap=True),
  ]}])
canvas={"name":"Canvas","components":[{"type":"Canvas"},{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]}],
        "children":[top,status]}
for name,node in (("EditorPalette",palette),("EditorInspector",insp),("EditorStartPanel",start),("EditorSharePanel",share)):
    json.dump(node,open('' + ROOT + '/assets/UI/%s.json'%name,'w'),indent=1,ensure_ascii=False)
    open('' + ROOT + '/assets/UI/%s.json'%name,'a').write('\n')
    canvas["children"].append({"template":"UI/"+name})
level=json.load(open('' + ROOT + '/assets/Scenes/Level.json'))
background=[o for o in level["objects"] if o["name"]=="Background"][0]
light=[o for o in level["objects"] if o["name"]=="Directional Light"][0]
scene={"comment":"The level editor (build index 6): the stage seen from above and behind the cannon, drawn with the level's looks; the palette, the inspector of the selected piece, the start and share panels. LevelEditor holds what is being built across the level scene's loads.",
 "objects":[
  {"name":"CameraRig","position":[0,17,-7],"rotation":[46,0,0],"children":[{"name":"Main Camera","components":[{"type":"Camera","fieldOfView":50},{"type":"GradientSky"}]}]},
  light, background,
  {"name":"Ground","comment":"where pieces may stand","position":[0,-0.32,20.5],"components":[{"type":"MeshRenderer","mesh":"box","size":[40,0.1,39],"color":["#ffffff",0.22],"glass":True,"gloss":0.1,"castShadows":False}]},
  {"name":"CannonLook","position":[0,0.8,-6.95],"components":[{"type":"MeshRenderer","mesh":"cannon","size":[1,1,1],"color":"#3d5a80","gloss":0.5}]},
  {"name":"Stage"},
  {"name":"Ghost","active":False,"components":[{"type":"MeshRenderer","mesh":"cylinder","size":[1,1,1],"color":["#ffffff",0.45],"glass":True}]},
  {"name":"Marker","active":False,"components":[{"type":"MeshRenderer","mesh":"torus","size":[2,0.12,2],"color":"#ff9f1c","gloss":0.6,"castShadows":False}]},
  {"name":"HighlightMarker","active":False,"components":[{"type":"MeshRenderer","mesh":"torus","size":[2,0.12,2],"color":"#e63946","gloss":0.6,"castShadows":False}]},
  canvas,
  {"name":"Editor","components":[{"type":"LevelEditor","camera":"@CameraRig/Main Camera","Stage":"@Stage","Ghost":"@Ghost","Marker":"@Marker",
     "HighlightMarker":"@HighlightMarker","StatusText":"@Canvas/StatusText","BadgeText":"@Canvas/TopBar/BadgeChip/BadgeText","BadgeChip":"@Canvas/TopBar/BadgeChip",
     "NameText":"@Canvas/TopBar/NameText","UndoBut":"@Canvas/TopBar/UndoBut","RedoBut":"@Canvas/TopBar/RedoBut",
     "Palette":"@Canvas/Palette","Inspector":"@Canvas/Inspector","StartPanel":"@Canvas/StartPanel","SharePanel":"@Canvas/SharePanel",
     "ShareCodeText":"@Canvas/SharePanel/ShareCard/ShareCodeText",
     "ExportBut":"@Canvas/SharePanel/ShareCard/ExportBut","ExportText":"@Canvas/SharePanel/ShareCard/ExportText"}]},
 ]}
json.dump(scene,open('' + ROOT + '/assets/Scenes/Editor.json','w'),indent=1,ensure_ascii=False)
open('' + ROOT + '/assets/Scenes/Editor.json','a').write('\n')
