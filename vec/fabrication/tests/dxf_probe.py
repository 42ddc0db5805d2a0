"""Reads DXF files with ezdxf and prints what the tests check: one JSON object per file, in an array."""
import json
import sys

import ezdxf


def entity_record(entity):
    record = {"type": entity.dxftype(), "layer": entity.dxf.layer, "color": entity.dxf.color}
    if entity.dxftype() == "LWPOLYLINE":
        record["closed"] = entity.closed
        record["points"] = [list(p) for p in entity.get_points("xy")]
    elif entity.dxftype() == "POLYLINE":
        record["closed"] = entity.is_closed
        record["points"] = [[v.dxf.location.x, v.dxf.location.y] for v in entity.vertices]
    elif entity.dxftype() == "SPLINE":
        record["closed"] = entity.closed
        record["degree"] = entity.dxf.degree
        record["control_points"] = len(entity.control_points)
        record["knots"] = list(entity.knots)
    return record


def probe(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    header = doc.header
    return {
        "version": doc.dxfversion,
        "insunits": header.get("$INSUNITS"),
        "measurement": header.get("$MEASUREMENT"),
        "extmax": list(header.get("$EXTMAX", (0, 0, 0))),
        "audit_errors": [str(e.message) for e in auditor.errors],
        "layers": {layer.dxf.name: layer.dxf.color for layer in doc.layers},
        "entities": [entity_record(e) for e in doc.modelspace()],
        "audit_fixes": len(auditor.fixes),
    }


print(json.dumps([probe(path) for path in sys.argv[1:]]))
