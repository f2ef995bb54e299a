"""docs/batch/kubernetes-indexed-job.yaml as the tests read it, with the YAML reader yamllint
itself uses."""

import yaml


def wanted(thing):
    """What a Kubernetes object should be (its desired state): the one field beside the object's
    identity (kind, version, metadata) and its observed status, for the Job and its pod template
    alike. The file must have exactly that one."""
    (field,) = set(thing) - {"apiVersion", "kind", "metadata", "status"}
    return thing[field]


def load(path):
    """The Job, what it wants, its pod's and its one container's."""
    (job,) = [document for document in yaml.safe_load_all(open(path)) if document]
    job_wanted = wanted(job)
    pod = wanted(job_wanted["template"])
    (container,) = pod["containers"]
    return job, job_wanted, pod, container
